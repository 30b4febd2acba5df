// The contract between the analyzer and a plugin shared library.
//
// A plugin library exports, with C linkage, one function
//
//     extern "C" varezuzad::plugin::LoadedPlugin load_plugin();
//
// that takes no arguments and returns either a newly created plugin object of one of the four
// kinds (an implementation of InputTextPlugin, OovProviderPlugin, PathRewritePlugin or
// ConnectionCostPlugin, owned by the matching unique_ptr alternative) or an Error. The analyzer
// calls it once per configuration entry naming the library, checks that the object's kind is
// the kind of the list it is configured in, and then calls set_up on it exactly like on a
// built-in plugin. The library stays loaded until the object has been destroyed.
//
// The library must be built with the same compiler, standard library and headers as the
// analyzer (objects and errors cross the boundary as C++ values). Code of the library must not
// be needed after the object is destroyed: the analyzer copies errors returned by the library
// (load_plugin or set_up) into its own memory before closing the library.
//
// Example:
//
//     extern "C" varezuzad::plugin::LoadedPlugin load_plugin() {
//       return varezuzad::plugin::LoadedPlugin::oov_provider(std::make_unique<MyProvider>());
//     }
#pragma once

#include <memory>
#include <variant>

// The settings and configuration types a plugin receives in set_up, complete.
#include <nlohmann/json.hpp>

#include "analysis/plugin/connection_cost_plugin.h"
#include "analysis/plugin/input_text_plugin.h"
#include "analysis/plugin/oov_provider_plugin.h"
#include "analysis/plugin/path_rewrite_plugin.h"
#include "config/config.h"
#include "util/error.h"

namespace varezuzad::plugin {

struct LoadedPlugin {
  std::variant<Error, std::unique_ptr<InputTextPlugin>, std::unique_ptr<OovProviderPlugin>,
               std::unique_ptr<PathRewritePlugin>, std::unique_ptr<ConnectionCostPlugin>>
      value;

  static LoadedPlugin input_text(std::unique_ptr<InputTextPlugin> p) { return {std::move(p)}; }
  static LoadedPlugin oov_provider(std::unique_ptr<OovProviderPlugin> p) { return {std::move(p)}; }
  static LoadedPlugin path_rewrite(std::unique_ptr<PathRewritePlugin> p) { return {std::move(p)}; }
  static LoadedPlugin connection_cost(std::unique_ptr<ConnectionCostPlugin> p) { return {std::move(p)}; }
  static LoadedPlugin error(Error e) { return {std::move(e)}; }
};

// The type of the exported function.
using LoadPluginFunction = LoadedPlugin (*)();

// The exported symbol's name.
inline constexpr const char* kLoadPluginSymbol = "load_plugin";

}  // namespace varezuzad::plugin
