#include "plugin/builtin_plugins.h"

#include "plugin/input_text/default_input_text_plugin.h"
#include "plugin/oov/mecab_oov_plugin.h"
#include "plugin/oov/simple_oov_plugin.h"

namespace varezuzad::plugin {

namespace {

template <typename Kind>
struct Builtin {
  std::string_view name;
  std::unique_ptr<Kind> (*make)();
};

template <typename Kind, typename Plugin>
std::unique_ptr<Kind> make() {
  return std::make_unique<Plugin>();
}

// One line per built-in plugin.
constexpr Builtin<InputTextPlugin> kInputText[] = {
    {"DefaultInputTextPlugin", make<InputTextPlugin, DefaultInputTextPlugin>},
};
constexpr Builtin<OovProviderPlugin> kOovProvider[] = {
    {"MeCabOovPlugin", make<OovProviderPlugin, MeCabOovPlugin>},
    {"SimpleOovPlugin", make<OovProviderPlugin, SimpleOovPlugin>},
};
// Empty tables hold a null entry (arrays cannot be empty); lookups skip it.
constexpr Builtin<PathRewritePlugin> kPathRewrite[] = {
    {{}, nullptr},
};
constexpr Builtin<ConnectionCostPlugin> kConnectionCost[] = {
    {{}, nullptr},
};

template <typename Kind, size_t N>
std::unique_ptr<Kind> find(const Builtin<Kind> (&table)[N], std::string_view short_name) {
  for (const Builtin<Kind>& entry : table) {
    if (entry.make != nullptr && entry.name == short_name) return entry.make();
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<InputTextPlugin> make_builtin_input_text(std::string_view short_name) {
  return find(kInputText, short_name);
}
std::unique_ptr<OovProviderPlugin> make_builtin_oov_provider(std::string_view short_name) {
  return find(kOovProvider, short_name);
}
std::unique_ptr<PathRewritePlugin> make_builtin_path_rewrite(std::string_view short_name) {
  return find(kPathRewrite, short_name);
}
std::unique_ptr<ConnectionCostPlugin> make_builtin_connection_cost(std::string_view short_name) {
  return find(kConnectionCost, short_name);
}

}  // namespace varezuzad::plugin
