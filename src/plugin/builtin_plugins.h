// The plugins compiled into the module, by kind. Each is reachable only under
// "com.ornvale.nlp.velkari." + its short name, and only from the list of its own kind.
// A new built-in plugin joins by adding one line to its kind's table in builtin_plugins.cpp.
#pragma once

#include <memory>
#include <string_view>

#include "analysis/plugin/connection_cost_plugin.h"
#include "analysis/plugin/input_text_plugin.h"
#include "analysis/plugin/oov_provider_plugin.h"
#include "analysis/plugin/path_rewrite_plugin.h"

namespace varezuzad::plugin {

inline constexpr std::string_view kBuiltinPrefix = "com.ornvale.nlp.velkari.";

// A new, not yet set-up plugin of that kind and short name, or null when there is none.
std::unique_ptr<InputTextPlugin> make_builtin_input_text(std::string_view short_name);
std::unique_ptr<OovProviderPlugin> make_builtin_oov_provider(std::string_view short_name);
std::unique_ptr<PathRewritePlugin> make_builtin_path_rewrite(std::string_view short_name);
std::unique_ptr<ConnectionCostPlugin> make_builtin_connection_cost(std::string_view short_name);

}  // namespace varezuzad::plugin
