/*
 * Maps short names to factories for the built-in plugins, with one constant table per plugin kind.
 * Each make_builtin_* function searches only its own kind's table, so a name listed under another
 * kind gives null. The returned object is freshly made and not set up.
 */
#include "plugin/builtin_plugins.h"

#include "plugin/connect_cost/inhibit_connection_plugin.h"
#include "plugin/input_text/default_input_text_plugin.h"
#include "plugin/input_text/ignore_yomigana_plugin.h"
#include "plugin/input_text/prolonged_sound_mark_plugin.h"
#include "plugin/oov/mecab_oov_plugin.h"
#include "plugin/oov/regex_oov_provider.h"
#include "plugin/oov/simple_oov_plugin.h"
#include "plugin/path_rewrite/join_katakana_oov_plugin.h"
#include "plugin/path_rewrite/join_numeric_plugin.h"
#include "plugin/path_rewrite/join_symbol_run_plugin.h"

namespace varezuzad::plugin {

namespace {

// A name and the factory that makes that plugin as its kind's base type. The tables can be
// constexpr because a function template instantiation's address is a constant.
template <typename Kind>
struct Builtin {
  std::string_view name;
  std::unique_ptr<Kind> (*make)();
};

// One instantiation per table entry; the unique_ptr<Plugin> converts to unique_ptr<Kind> on
// return.
template <typename Kind, typename Plugin>
std::unique_ptr<Kind> make() {
  return std::make_unique<Plugin>();
}

// One line per built-in plugin.
constexpr Builtin<InputTextPlugin> kInputText[] = {
    {"DefaultInputTextPlugin", make<InputTextPlugin, DefaultInputTextPlugin>},
    {"ProlongedSoundMarkPlugin", make<InputTextPlugin, ProlongedSoundMarkPlugin>},
    {"IgnoreYomiganaPlugin", make<InputTextPlugin, IgnoreYomiganaPlugin>},
};
constexpr Builtin<OovProviderPlugin> kOovProvider[] = {
    {"MeCabOovPlugin", make<OovProviderPlugin, MeCabOovPlugin>},
    {"SimpleOovPlugin", make<OovProviderPlugin, SimpleOovPlugin>},
    {"RegexOovProvider", make<OovProviderPlugin, RegexOovProvider>},
};
constexpr Builtin<PathRewritePlugin> kPathRewrite[] = {
    {"JoinNumericPlugin", make<PathRewritePlugin, JoinNumericPlugin>},
    {"JoinKatakanaOovPlugin", make<PathRewritePlugin, JoinKatakanaOovPlugin>},
    {"JoinSymbolRunPlugin", make<PathRewritePlugin, JoinSymbolRunPlugin>},
};
constexpr Builtin<ConnectionCostPlugin> kConnectionCost[] = {
    {"InhibitConnectionPlugin", make<ConnectionCostPlugin, InhibitConnectionPlugin>},
};

// A linear scan with an exact, case-sensitive comparison; the first matching entry wins. A name in
// no entry, or an entry without a factory, gives null.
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
