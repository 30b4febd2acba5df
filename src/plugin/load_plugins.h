// Loading the four plugin lists of a configuration.
//
// Lists are built in the order connection-cost, input-text, OOV provider, path-rewrite; each
// settings object names its plugin by "class": "com.ornvale.nlp.velkari." + a built-in short
// name of that list's kind, or otherwise a shared library (see library_plugin.h) looked up
// through the configuration's candidate paths, followed, for a class without any ".", by the
// candidates of its platform name (dir/libname.so). Every plugin is set up right after it is
// obtained. The first failure destroys everything loaded so far (plugins, then libraries) and
// is returned wrapped with the kind's label ("connect_cost", "input_text", "oov",
// "path_rewrite"); a set-up failure is first wrapped with "plugin " + class + " setup".
//
// An empty OOV list is not an error here; the dictionary assembly checks that.
//
// Thread-safety: runs on the assembling thread; writes the grammar (plugins may append POS).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "analysis/plugin/connection_cost_plugin.h"
#include "analysis/plugin/input_text_plugin.h"
#include "analysis/plugin/oov_provider_plugin.h"
#include "analysis/plugin/path_rewrite_plugin.h"
#include "config/config.h"
#include "dic/grammar.h"
#include "plugin/plugin_list.h"
#include "util/error.h"

namespace varezuzad::plugin {

struct PluginLists {
  // Member order is the loading order.
  PluginList<ConnectionCostPlugin> connection_cost;
  PluginList<InputTextPlugin> input_text;
  PluginList<OovProviderPlugin> oov_provider;
  PluginList<PathRewritePlugin> path_rewrite;
};

Result<PluginLists> load_plugins(const config::Config& config, dic::Grammar& grammar);

// The library paths tried for a class name, in order. Fails with PluginError DynamicLoad when a
// "$exe" path is used and the executable directory is not available.
Result<std::vector<std::string>> library_candidates(const config::Config& config, std::string_view class_name);

}  // namespace varezuzad::plugin
