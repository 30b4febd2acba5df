/*
 * Reads a JSON configuration into a ConfigBuilder and turns a builder into a Config. decode parses
 * the text and rejects a top level that is not an object. MemberDecoder then reads each recognised
 * key in a fixed order, stopping at the first failure, whose text becomes a JsonDecode error.
 * from_file and from_opt_file wrap decode and append resource roots, fallback fills absent keys
 * from another builder, and build supplies the defaults. Config's resolving methods go through the
 * roots and report an absent system dictionary as MissingArgument.
 */
#include "config/config.h"

#include "config/config_error.h"
#include "config/embedded_resources.h"
#include "config/json_document.h"

namespace varezuzad::config {
namespace {

using nlohmann::json;

// Decodes the members of the top-level object into typed optional values. Each failure is
// the reader's text naming the member, the expected type and the position of the member.
class MemberDecoder {
 public:
  // The document is held by reference, so it must outlive the decoder; decode keeps both on its
  // own stack.
  explicit MemberDecoder(const JsonDocument& document) : document_(document) {}

  // The member under `name` or its alias; null counts as absent. Both names given is a
  // duplicate member.
  std::optional<const json*> find(std::string_view name, std::string_view alias = {}) {
    // Three outcomes: std::nullopt means failure with error_ set, a null pointer means absent (or
    // null), and anything else is the member itself.
    const json* found = lookup(name);
    if (!alias.empty()) {
      const json* aliased = lookup(alias);
      if (found != nullptr && aliased != nullptr) {
        // The position shown is the alias's: with both "systemDict" and "system" present, the text
        // points at "system".
        error_ = "duplicate field `" + std::string(name) + "` at " + position(alias);
        return std::nullopt;
      }
      if (aliased != nullptr) {
        found = aliased;
        // The name switches to the alias so that a later type error names the member as it was
        // written.
        name = alias;
      }
    }
    // found_name_ is set even for an absent member; type_error reads it, so every typed reader
    // calls find before it can fail on a type.
    found_name_ = std::string(name);
    return found;
  }

  bool string_member(std::string_view name, std::string_view alias, std::optional<std::string>& out) {
    auto value = find(name, alias);
    if (!value) return false;
    // Absent leaves `out` untouched and still returns true, so decode's && chain goes on to the
    // next key.
    if (*value == nullptr) return true;
    if (!(*value)->is_string()) return type_error(**value, "a string");
    out = (*value)->get<std::string>();
    return true;
  }

  bool string_list_member(std::string_view name, std::string_view alias,
                          std::optional<std::vector<std::string>>& out) {
    auto value = find(name, alias);
    if (!value) return false;
    if (*value == nullptr) return true;
    if (!(*value)->is_array()) return type_error(**value, "a sequence of strings");
    std::vector<std::string> items;
    // The first non-string item fails the whole list; found_name_ is still the list's name, so the
    // message names the list member. `out` is assigned only after every item passes.
    for (const json& item : **value) {
      if (!item.is_string()) return type_error(item, "a string");
      items.push_back(item.get<std::string>());
    }
    out = std::move(items);
    return true;
  }

  // Booleans and plugin lists have no alias.
  bool bool_member(std::string_view name, std::optional<bool>& out) {
    auto value = find(name);
    if (!value) return false;
    if (*value == nullptr) return true;
    if (!(*value)->is_boolean()) return type_error(**value, "a boolean");
    out = (*value)->get<bool>();
    return true;
  }

  bool plugin_list_member(std::string_view name, std::optional<PluginSettingsList>& out) {
    auto value = find(name);
    if (!value) return false;
    if (*value == nullptr) return true;
    if (!(*value)->is_array()) return type_error(**value, "a sequence of plugin settings");
    // Each element is copied unexamined; plugin settings are not checked here.
    out = PluginSettingsList((*value)->begin(), (*value)->end());
    return true;
  }

  bool projection_member(std::optional<Projection>& out) {
    auto value = find("projection");
    if (!value) return false;
    if (*value == nullptr) return true;
    if (!(*value)->is_string()) return type_error(**value, "a projection name");
    const std::string& text = (*value)->get_ref<const std::string&>();
    const auto projection = projection_from_name(text);
    // Here the type is right but the name is unknown, so the error is built directly and lists the
    // accepted names.
    if (!projection) {
      error_ = "unknown variant `" + text + "` for `projection`, expected one of " +
               std::string(projection_names_list()) + " at " + position("projection");
      return false;
    }
    out = *projection;
    return true;
  }

  const std::string& error() const { return error_; }

 private:
  const json* lookup(std::string_view name) const {
    const auto it = document_.value.find(name);
    // A null member counts as absent, so "key": null behaves like an omitted key and lets fallback
    // supply the value.
    if (it == document_.value.end() || it->is_null()) return nullptr;
    return &*it;
  }

  std::string position(std::string_view name) const {
    const auto it = document_.member_positions.find(name);
    // A member with no recorded position is shown with a default-constructed TextPosition.
    return describe_position(it == document_.member_positions.end() ? TextPosition{} : it->second);
  }

  bool type_error(const json& value, std::string_view expected) {
    error_ = "invalid type: " + std::string(json_type_name(value)) + ", expected " + std::string(expected) +
             " for `" + found_name_ + "` at " + position(found_name_);
    return false;
  }

  const JsonDocument& document_;
  std::string found_name_;
  std::string error_;
};

}  // namespace

Result<ConfigBuilder> ConfigBuilder::decode(std::string_view text) {
  auto document = parse_json_document(text);
  if (!document) return fail(config_json_decode(document.error()));
  if (!document->value.is_object()) {
    return fail(config_json_decode("invalid type: " + std::string(json_type_name(document->value)) +
                                   ", expected a configuration object at line 1, column 1"));
  }
  MemberDecoder members(*document);
  ConfigBuilder builder;
  // The && chain decodes keys in this order and stops at the first failure; with a bad "userDict"
  // and a bad "projection", only "userDict" is reported.
  const bool ok = members.string_member("path", {}, builder.path_) &&
                  members.string_member("systemDict", "system", builder.system_dict_) &&
                  members.string_list_member("userDict", "user", builder.user_dict_) &&
                  members.string_member("characterDefinitionFile", {}, builder.character_definition_file_) &&
                  members.plugin_list_member("connectionCostPlugin", builder.connection_cost_plugin_) &&
                  members.plugin_list_member("inputTextPlugin", builder.input_text_plugin_) &&
                  members.plugin_list_member("oovProviderPlugin", builder.oov_provider_plugin_) &&
                  members.plugin_list_member("pathRewritePlugin", builder.path_rewrite_plugin_) &&
                  members.projection_member(builder.projection_) &&
                  members.bool_member("connectAcrossSpaces", builder.connect_across_spaces_);
  if (!ok) return fail(config_json_decode(members.error()));
  // The "path" value becomes a root before from_file appends the file's directory after it.
  if (builder.path_) builder.roots_.add_last(ResourceRoot::at(*builder.path_));
  return builder;
}

Result<ConfigBuilder> ConfigBuilder::from_file(const std::filesystem::path& path) {
  auto text = read_text_file(path);
  if (!text) {
    const Error& error = text.error();
    // An Io error contributes its text2, and any other kind its full display text, after the "IO
    // Error: " prefix.
    return fail(config_io_error(error.kind() == ErrorKind::Io ? error.text2() : error.display()));
  }
  VZ_ASSIGN_OR_RETURN(ConfigBuilder builder, decode(*text));
  std::filesystem::path directory = path.parent_path();
  // parent_path of a bare name such as "cfg.json" is empty, so "." stands for the current
  // directory.
  if (directory.empty()) directory = ".";
  builder.roots_.add_last(ResourceRoot::at(std::move(directory)));
  return builder;
}

Result<ConfigBuilder> ConfigBuilder::from_bytes(std::string_view text) { return decode(text); }

Result<ConfigBuilder> ConfigBuilder::from_opt_file(const std::filesystem::path* path) {
  if (path != nullptr) return from_file(*path);
  // The compiled-in document gets no directory root; only its own "path" value could add one.
  return from_bytes(embedded_resource_bytes(EmbeddedResource::VelkariJson));
}

ConfigBuilder& ConfigBuilder::fallback(const ConfigBuilder& other) {
  // Only absent keys take the other's value: a present but empty list, such as "userDict": [],
  // stays empty. The roots are not touched.
  auto merge = [](auto& mine, const auto& theirs) {
    if (!mine.has_value()) mine = theirs;
  };
  merge(path_, other.path_);
  merge(system_dict_, other.system_dict_);
  merge(user_dict_, other.user_dict_);
  merge(character_definition_file_, other.character_definition_file_);
  merge(connection_cost_plugin_, other.connection_cost_plugin_);
  merge(input_text_plugin_, other.input_text_plugin_);
  merge(oov_provider_plugin_, other.oov_provider_plugin_);
  merge(path_rewrite_plugin_, other.path_rewrite_plugin_);
  merge(projection_, other.projection_);
  merge(connect_across_spaces_, other.connect_across_spaces_);
  return *this;
}

// Overrides any decoded or merged value.
ConfigBuilder& ConfigBuilder::system_dict(std::string path) {
  system_dict_ = std::move(path);
  return *this;
}

// Puts the root ahead of every existing one; root_last and embedded_root_last append instead.
ConfigBuilder& ConfigBuilder::root_first(std::filesystem::path path) {
  roots_.add_first(ResourceRoot::at(std::move(path)));
  return *this;
}

ConfigBuilder& ConfigBuilder::root_last(std::filesystem::path path) {
  roots_.add_last(ResourceRoot::at(std::move(path)));
  return *this;
}

ConfigBuilder& ConfigBuilder::embedded_root_last() {
  roots_.add_last(ResourceRoot::embedded());
  return *this;
}

ConfigBuilder& ConfigBuilder::extend_roots(const ResourceRoots& roots) {
  roots_.extend(roots);
  return *this;
}

// path_ is not carried over. system_dict_ stays optional with no default, so its absence only
// surfaces in resolved_system_dict.
Config ConfigBuilder::build() const {
  Config config;
  config.roots_ = roots_;
  config.system_dict_ = system_dict_;
  config.user_dicts_ = user_dict_.value_or(std::vector<std::string>{});
  config.character_definition_file_ = character_definition_file_.value_or("char.def");
  config.connection_cost_plugins_ = connection_cost_plugin_.value_or(PluginSettingsList{});
  config.input_text_plugins_ = input_text_plugin_.value_or(PluginSettingsList{});
  config.oov_provider_plugins_ = oov_provider_plugin_.value_or(PluginSettingsList{});
  config.path_rewrite_plugins_ = path_rewrite_plugin_.value_or(PluginSettingsList{});
  config.projection_ = projection_.value_or(Projection::Surface);
  config.connect_across_spaces_ = connect_across_spaces_.value_or(false);
  return config;
}

Result<std::filesystem::path> Config::resolved_system_dict() const {
  // A missing system dictionary is reported when it is resolved, not when the builder is built.
  if (!system_dict_) return fail(config_missing_argument("systemDict"));
  return resolve_file_path(*system_dict_);
}

Result<std::vector<std::filesystem::path>> Config::resolved_user_dicts() const {
  std::vector<std::filesystem::path> paths;
  // Resolution stops at the first failing entry, and the paths already resolved are discarded.
  for (const std::string& user_dict : user_dicts_) {
    VZ_ASSIGN_OR_RETURN(std::filesystem::path path, resolve_file_path(user_dict));
    paths.push_back(std::move(path));
  }
  return paths;
}

Result<std::string> Config::character_definition() const {
  // resolve_path may yield either a file or an embedded resource; read_resource turns either into
  // text.
  VZ_ASSIGN_OR_RETURN(Resource resource, resolve_path(character_definition_file_));
  return read_resource(resource);
}

}  // namespace varezuzad::config
