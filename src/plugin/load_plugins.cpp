/*
 * Turns each plugin settings object of a configuration into a set-up plugin, for the four kinds in
 * turn. The Kind traits give each kind its label, its settings list and its built-in factory, so
 * load_list and load_library_plugin are written once as templates. A class with the built-in
 * prefix is made by the factory; any other class is loaded from a shared library whose handle
 * joins the PluginList before load_plugin runs. set_up follows at once, and its error is detached
 * from library memory before the plugin is destroyed.
 */
#include "plugin/load_plugins.h"

#include <memory>

#include "config/config_error.h"
#include "plugin/builtin_plugins.h"
#include "plugin/library_plugin.h"
#include "plugin/plugin_error.h"

namespace varezuzad::plugin {

namespace {

// The primary template has no definition, so instantiating the loaders for any type other than the
// four kinds fails to compile.
template <typename T>
struct Kind;

template <>
struct Kind<ConnectionCostPlugin> {
  static constexpr const char* kLabel = "connect_cost";
  static const config::PluginSettingsList& settings(const config::Config& c) { return c.connection_cost_plugins(); }
  static std::unique_ptr<ConnectionCostPlugin> builtin(std::string_view n) { return make_builtin_connection_cost(n); }
};
template <>
struct Kind<InputTextPlugin> {
  static constexpr const char* kLabel = "input_text";
  static const config::PluginSettingsList& settings(const config::Config& c) { return c.input_text_plugins(); }
  static std::unique_ptr<InputTextPlugin> builtin(std::string_view n) { return make_builtin_input_text(n); }
};
template <>
struct Kind<OovProviderPlugin> {
  static constexpr const char* kLabel = "oov";
  static const config::PluginSettingsList& settings(const config::Config& c) { return c.oov_provider_plugins(); }
  static std::unique_ptr<OovProviderPlugin> builtin(std::string_view n) { return make_builtin_oov_provider(n); }
};
template <>
struct Kind<PathRewritePlugin> {
  static constexpr const char* kLabel = "path_rewrite";
  static const config::PluginSettingsList& settings(const config::Config& c) { return c.path_rewrite_plugins(); }
  static std::unique_ptr<PathRewritePlugin> builtin(std::string_view n) { return make_builtin_path_rewrite(n); }
};

// Adds the configuration's candidate paths for one path, in their order; a failure becomes a
// dynamic-load error that uses the same text as message and detail.
Status append_candidates(const config::Config& config, std::string_view path, std::vector<std::string>& out) {
  auto candidates = config.candidate_paths(path);
  if (!candidates) return fail(dynamic_load_error(candidates.error(), candidates.error()));
  out.insert(out.end(), candidates->begin(), candidates->end());
  return {};
}

// Two paths a and b give "[" + quoted(a) + ", " + quoted(b) + "]".
std::string candidate_list(const std::vector<std::string>& candidates) {
  std::string out = "[";
  for (size_t i = 0; i < candidates.size(); ++i) {
    if (i > 0) out += ", ";
    out += config::quoted(candidates[i]);
  }
  return out + "]";
}

// Opens the first candidate that opens, looks up load_plugin and calls it. The library joins
// `list` before load_plugin runs, so whatever happens later, the list closes it after the
// plugin object is gone.
template <typename T>
Result<std::unique_ptr<T>> load_library_plugin(const config::Config& config, const std::string& class_name,
                                               PluginList<T>& list) {
  VZ_ASSIGN_OR_RETURN(std::vector<std::string> candidates, library_candidates(config, class_name));
  if (candidates.empty()) {
    return fail(plugin_error(PluginErrorKind::InvalidDataFormat, "No candidates to load library"));
  }
  // Holds the latest loader message, so the final error reports why the last candidate failed.
  std::string loader_error;
  for (const std::string& candidate : candidates) {
    SharedLibrary library = SharedLibrary::open(candidate, loader_error);
    // A candidate that does not open is skipped; one that opens but lacks the symbol ends the
    // search with an error instead of trying the remaining candidates.
    if (!library.is_open()) continue;
    void* symbol = library.symbol(kLoadPluginSymbol, loader_error);
    if (symbol == nullptr) return fail(dynamic_load_error("no load_plugin symbol in " + candidate, loader_error));
    const auto load = reinterpret_cast<LoadPluginFunction>(symbol);
    // The handle is moved into the list before load is called, so the library stays loaded until
    // the list has destroyed the plugin it creates.
    list.add_library(std::move(library));
    LoadedPlugin loaded = load();
    // The library's error is detached into analyzer memory, since the library may be closed once
    // this returns.
    if (auto* error = std::get_if<Error>(&loaded.value)) return fail(error->detached());
    if (auto* plugin = std::get_if<std::unique_ptr<T>>(&loaded.value)) {
      // A null pointer of the right kind falls through to the same kind error as a plugin of
      // another kind.
      if (*plugin != nullptr) return std::move(*plugin);
    }
    // A plugin of another kind (or none): destroyed here, while its library is still open.
    return fail(plugin_error(PluginErrorKind::InvalidDataFormat,
                             "load_plugin of " + candidate + " did not return a plugin of kind " + Kind<T>::kLabel));
  }
  return fail(dynamic_load_error("failed to load library from: " + candidate_list(candidates), loader_error));
}

template <typename T>
Status load_list(const config::Config& config, dic::Grammar& grammar, PluginList<T>& list) {
  for (const nlohmann::json& settings : Kind<T>::settings(config)) {
    if (!settings.is_object()) {
      return fail(config::config_invalid_format("plugin config must be an object, was " + settings.dump()));
    }
    const auto member = settings.find("class");
    if (member == settings.end() || !member->is_string()) {
      return fail(config::config_invalid_format("plugin config must have 'class' key to indicate plugin SO file"));
    }
    const std::string class_name = member->get<std::string>();
    std::unique_ptr<T> plugin;
    // For a name with kBuiltinPrefix, the kind's factory gets the rest of the name; a null result
    // means this kind has no built-in of that name.
    const bool builtin = class_name.starts_with(kBuiltinPrefix);
    if (builtin) {
      plugin = Kind<T>::builtin(std::string_view(class_name).substr(kBuiltinPrefix.size()));
      if (plugin == nullptr) {
        return fail(config::config_invalid_format("Failed to lookup bundled plugin: " + class_name));
      }
    } else {
      VZ_ASSIGN_OR_RETURN(plugin, load_library_plugin(config, class_name, list));
    }
    auto status = plugin->set_up(settings, config, grammar);
    if (!status) {
      // Copy the error out of a library's memory before the plugin and library can go away.
      Error error = builtin ? std::move(status).error() : status.error().detached();
      // Reset before returning, so the plugin is destroyed while its library, already in the list,
      // is still loaded.
      plugin.reset();
      return fail(std::move(error).with_context("plugin " + class_name + " setup"));
    }
    // Plugins are appended in the order of their settings entries.
    list.push_back(std::move(plugin));
  }
  return {};
}

template <typename T>
Status load_kind(const config::Config& config, dic::Grammar& grammar, PluginList<T>& list) {
  auto status = load_list(config, grammar, list);
  if (!status) return fail(std::move(status).error().with_context(Kind<T>::kLabel));
  return {};
}

}  // namespace

Result<std::vector<std::string>> library_candidates(const config::Config& config, std::string_view class_name) {
  std::vector<std::string> candidates;
  VZ_RETURN_IF_ERROR(append_candidates(config, class_name, candidates));
  // Only a class without any '.' also gets a platform name: "x" becomes "libx.so" and "dir/x"
  // becomes "dir/libx.so", with its candidates after those of the plain name.
  if (class_name.find('.') == std::string_view::npos) {
    const size_t slash = class_name.rfind('/');
    std::string platform;
    if (slash == std::string_view::npos) {
      platform = "lib" + std::string(class_name) + ".so";
    } else {
      platform = std::string(class_name.substr(0, slash)) + "/lib" + std::string(class_name.substr(slash + 1)) + ".so";
    }
    VZ_RETURN_IF_ERROR(append_candidates(config, platform, candidates));
  }
  return candidates;
}

Result<PluginLists> load_plugins(const config::Config& config, dic::Grammar& grammar) {
  PluginLists lists;
  // The first failing kind returns before later kinds are loaded; the lists filled so far are
  // destroyed with the local PluginLists.
  VZ_RETURN_IF_ERROR(load_kind(config, grammar, lists.connection_cost));
  VZ_RETURN_IF_ERROR(load_kind(config, grammar, lists.input_text));
  VZ_RETURN_IF_ERROR(load_kind(config, grammar, lists.oov_provider));
  VZ_RETURN_IF_ERROR(load_kind(config, grammar, lists.path_rewrite));
  return lists;
}

}  // namespace varezuzad::plugin
