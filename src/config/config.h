// Configuration: which dictionaries, character definition, plugin chains and projection an
// analyzer uses.
//
// A `ConfigBuilder` holds a partially specified configuration as read from a JSON document
// (a file, a text, or the compiled-in "velkari.json"), can be merged over a fallback and given
// resource roots, and builds into an immutable `Config` in which every key has a value.
// Relative file names are resolved against the resource roots (config/resource_paths.h).
//
// Recognised keys: "path", "systemDict" (alias "system"), "userDict" (alias "user"),
// "characterDefinitionFile", "connectionCostPlugin", "inputTextPlugin", "oovProviderPlugin",
// "pathRewritePlugin", "projection", "connectAcrossSpaces". Other members are ignored, null
// counts as absent, and a member given twice fails decoding.
//
// Thread-safety: ConfigBuilder is a plain value; a built Config is immutable and may be
// shared by any number of threads.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/projection.h"
#include "config/resource_paths.h"
#include "util/error.h"

namespace varezuzad::config {

// Plugin settings objects, unexamined, in document order.
using PluginSettingsList = std::vector<nlohmann::json>;

class Config;

class ConfigBuilder {
 public:
  // Reads a document file. Roots: the "path" value if present, then the file's directory
  // unless equal to it. Failures: ConfigError Io, JsonDecode.
  static Result<ConfigBuilder> from_file(const std::filesystem::path& path);
  // Reads a document from text. Roots: the "path" value if present.
  static Result<ConfigBuilder> from_bytes(std::string_view text);
  // A file when given, else the compiled-in "velkari.json" (read as text).
  static Result<ConfigBuilder> from_opt_file(const std::filesystem::path* path);
  static ConfigBuilder empty() { return {}; }

  // Each key independently: this builder's value if present, else a copy of the other's.
  // The resource roots stay this builder's own.
  ConfigBuilder& fallback(const ConfigBuilder& other);
  ConfigBuilder& system_dict(std::string path);
  ConfigBuilder& root_first(std::filesystem::path path);
  ConfigBuilder& root_last(std::filesystem::path path);
  ConfigBuilder& embedded_root_last();
  ConfigBuilder& extend_roots(const ResourceRoots& roots);

  // Applies the defaults; "path" is not kept.
  Config build() const;

  const ResourceRoots& resource_roots() const { return roots_; }
  const std::optional<std::string>& system_dict_value() const { return system_dict_; }
  const std::optional<std::vector<std::string>>& user_dict_value() const { return user_dict_; }
  const std::optional<std::string>& character_definition_file_value() const { return character_definition_file_; }
  const std::optional<Projection>& projection_value() const { return projection_; }
  const std::optional<bool>& connect_across_spaces_value() const { return connect_across_spaces_; }

 private:
  static Result<ConfigBuilder> decode(std::string_view text);

  ResourceRoots roots_;
  std::optional<std::string> path_;
  std::optional<std::string> system_dict_;
  std::optional<std::vector<std::string>> user_dict_;
  std::optional<std::string> character_definition_file_;
  std::optional<PluginSettingsList> connection_cost_plugin_;
  std::optional<PluginSettingsList> input_text_plugin_;
  std::optional<PluginSettingsList> oov_provider_plugin_;
  std::optional<PluginSettingsList> path_rewrite_plugin_;
  std::optional<Projection> projection_;
  std::optional<bool> connect_across_spaces_;
};

class Config {
 public:
  // An empty document built: no dictionaries, "char.def", no plugins, "surface", no roots.
  Config() = default;

  const ResourceRoots& resource_roots() const { return roots_; }
  const std::optional<std::string>& system_dict() const { return system_dict_; }
  const std::vector<std::string>& user_dicts() const { return user_dicts_; }
  const std::string& character_definition_file() const { return character_definition_file_; }
  const PluginSettingsList& connection_cost_plugins() const { return connection_cost_plugins_; }
  const PluginSettingsList& input_text_plugins() const { return input_text_plugins_; }
  const PluginSettingsList& oov_provider_plugins() const { return oov_provider_plugins_; }
  const PluginSettingsList& path_rewrite_plugins() const { return path_rewrite_plugins_; }
  Projection projection() const { return projection_; }
  // Whether a run of white space (characters of the SPACE category) is transparent to the
  // connection costs: the word after it connects to the words before it (false by default).
  bool connect_across_spaces() const { return connect_across_spaces_; }

  // The system dictionary through resolve_file_path; MissingArgument "systemDict" when absent.
  Result<std::filesystem::path> resolved_system_dict() const;
  // Each user dictionary through resolve_file_path, in order; the first failure is returned.
  Result<std::vector<std::filesystem::path>> resolved_user_dicts() const;
  // The character definition's text (may be the compiled-in "char.def").
  Result<std::string> character_definition() const;

  Result<Resource> resolve_path(std::string_view path) const { return roots_.resolve_path(path); }
  Result<std::filesystem::path> resolve_file_path(std::string_view path) const {
    return roots_.resolve_file_path(path);
  }
  std::expected<std::vector<std::string>, std::string> candidate_paths(std::string_view path) const {
    return roots_.candidate_paths(path);
  }

 private:
  friend class ConfigBuilder;

  ResourceRoots roots_;
  std::optional<std::string> system_dict_;
  std::vector<std::string> user_dicts_;
  std::string character_definition_file_ = "char.def";
  PluginSettingsList connection_cost_plugins_;
  PluginSettingsList input_text_plugins_;
  PluginSettingsList oov_provider_plugins_;
  PluginSettingsList path_rewrite_plugins_;
  Projection projection_ = Projection::Surface;
  bool connect_across_spaces_ = false;
};

}  // namespace varezuzad::config
