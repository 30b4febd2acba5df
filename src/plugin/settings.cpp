/*
 * Implements SettingsReader. Each accessor looks its member up through find, which treats a
 * non-object settings value, an absent member and a null member alike, then returns a fallback or
 * a missing-field error, or checks the JSON type and converts. Error texts combine the record
 * name, the member and, for type errors, the found value as rendered by found_text.
 */
#include "plugin/settings.h"

#include "config/json_document.h"
#include "util/unicode.h"
#include "plugin/plugin_error.h"

namespace varezuzad::plugin {

namespace {

// Scalars show their JSON text after the type name, so a string value "yes" appears with its
// quotes; arrays and objects show only the type name.
std::string found_text(const nlohmann::json& value) {
  std::string type(config::json_type_name(value));
  if (value.is_number_integer() || value.is_number_float() || value.is_boolean()) return type + " " + value.dump();
  if (value.is_string()) return type + " " + value.dump();
  return type;
}

}  // namespace

// Lookup is by exact member name; a null member is treated as absent, so optional accessors give
// their fallback and required ones a missing-field error.
const nlohmann::json* SettingsReader::find(std::string_view member) const {
  if (!settings_.is_object()) return nullptr;
  const auto it = settings_.find(member);
  if (it == settings_.end() || it->is_null()) return nullptr;
  return &*it;
}

Error SettingsReader::missing(std::string_view member) const {
  return plugin_error(PluginErrorKind::SettingsDecode,
                      "missing field `" + std::string(member) + "` in `" + record_ + "`");
}

Error SettingsReader::invalid_type(std::string_view member, const nlohmann::json& found,
                                   std::string_view expected) const {
  return plugin_error(PluginErrorKind::SettingsDecode, "invalid type: " + found_text(found) + ", expected " +
                                                           std::string(expected) + " for `" + std::string(member) +
                                                           "` in `" + record_ + "`");
}

// An absent or null member gives an empty optional; any other non-string value, numbers included,
// is a type error.
Result<std::optional<std::string>> SettingsReader::optional_string(std::string_view member) const {
  const nlohmann::json* value = find(member);
  if (value == nullptr) return std::optional<std::string>();
  if (!value->is_string()) return fail(invalid_type(member, *value, "a string"));
  return std::optional<std::string>(value->get<std::string>());
}

Result<std::string> SettingsReader::string_or(std::string_view member, std::string_view fallback) const {
  // A type error from optional_string propagates; only absence yields the fallback.
  VZ_ASSIGN_OR_RETURN(std::optional<std::string> value, optional_string(member));
  return value ? std::move(*value) : std::string(fallback);
}

// Non-negative JSON integers are stored unsigned, so they are range-checked: 9223372036854775808
// is an invalid type for i64. Negative integers take the signed branch; floats such as 1.0 and
// strings are type errors.
Result<int64_t> SettingsReader::required_int(std::string_view member) const {
  const nlohmann::json* value = find(member);
  if (value == nullptr) return fail(missing(member));
  if (value->is_number_unsigned()) {
    const uint64_t u = value->get<uint64_t>();
    if (u > static_cast<uint64_t>(INT64_MAX)) return fail(invalid_type(member, *value, "i64"));
    return static_cast<int64_t>(u);
  }
  if (!value->is_number_integer()) return fail(invalid_type(member, *value, "i64"));
  return value->get<int64_t>();
}

// Elements are checked in order and the first non-string one fails the whole member; an empty
// array gives an empty list.
Result<std::vector<std::string>> SettingsReader::required_strings(std::string_view member) const {
  const nlohmann::json* value = find(member);
  if (value == nullptr) return fail(missing(member));
  if (!value->is_array()) return fail(invalid_type(member, *value, "a sequence"));
  std::vector<std::string> out;
  out.reserve(value->size());
  for (const nlohmann::json& item : *value) {
    if (!item.is_string()) return fail(invalid_type(member, item, "a string"));
    out.push_back(item.get<std::string>());
  }
  return out;
}

Result<size_t> SettingsReader::variant_or(std::string_view member, const std::vector<std::string_view>& variants,
                                          size_t fallback_index) const {
  const nlohmann::json* value = find(member);
  if (value == nullptr) return fallback_index;
  // Lists the variants for error text: {"forbid", "allow"} gives "`forbid` or `allow`", and three
  // give "`a`, `b` or `c`".
  std::string expected;
  for (size_t i = 0; i < variants.size(); ++i) {
    if (i > 0) expected += i + 1 == variants.size() ? " or " : ", ";
    expected += "`" + std::string(variants[i]) + "`";
  }
  if (!value->is_string()) return fail(invalid_type(member, *value, "one of " + expected));
  const std::string text = value->get<std::string>();
  // Comparison is exact and case-sensitive, so "Allow" falls through to the unknown-variant error.
  for (size_t i = 0; i < variants.size(); ++i) {
    if (text == variants[i]) return i;
  }
  return fail(plugin_error(PluginErrorKind::SettingsDecode, "unknown variant `" + text + "`, expected " + expected +
                                                                " for `" + std::string(member) + "` in `" + record_ +
                                                                "`"));
}

// Only JSON true and false are accepted; 0, 1 or "true" are type errors.
Result<bool> SettingsReader::bool_or(std::string_view member, bool fallback) const {
  const nlohmann::json* value = find(member);
  if (value == nullptr) return fallback;
  if (!value->is_boolean()) return fail(invalid_type(member, *value, "a boolean"));
  return value->get<bool>();
}

// Shared by required_size and size_or. A negative integer is a value error, not a type error: -1
// gives "invalid value: integer `-1`, expected usize ...", while 2.5 or "3" give an invalid-type
// error.
Result<uint64_t> SettingsReader::size_of(std::string_view member, const nlohmann::json& value) const {
  if (value.is_number_unsigned()) return value.get<uint64_t>();
  if (value.is_number_integer() && value.get<int64_t>() >= 0) return static_cast<uint64_t>(value.get<int64_t>());
  if (value.is_number_integer()) {
    return fail(plugin_error(PluginErrorKind::SettingsDecode, "invalid value: integer `" + value.dump() +
                                                                  "`, expected usize for `" + std::string(member) +
                                                                  "` in `" + record_ + "`"));
  }
  return fail(invalid_type(member, value, "usize"));
}

Result<uint64_t> SettingsReader::required_size(std::string_view member) const {
  const nlohmann::json* value = find(member);
  if (value == nullptr) return fail(missing(member));
  return size_of(member, *value);
}

// Only an absent or null member takes the fallback; a present invalid value still fails.
Result<uint64_t> SettingsReader::size_or(std::string_view member, uint64_t fallback) const {
  const nlohmann::json* value = find(member);
  if (value == nullptr) return fallback;
  return size_of(member, *value);
}

Result<std::vector<char32_t>> SettingsReader::required_chars(std::string_view member) const {
  const nlohmann::json* value = find(member);
  if (value == nullptr) return fail(missing(member));
  if (!value->is_array()) return fail(invalid_type(member, *value, "a sequence"));
  std::vector<char32_t> out;
  out.reserve(value->size());
  for (const nlohmann::json& item : *value) {
    if (!item.is_string()) return fail(invalid_type(member, item, "a character"));
    const std::string& text = item.get_ref<const std::string&>();
    // Each string must be valid UTF-8 of exactly one code point: "" and "ab" are rejected, while a
    // multi-byte character such as "é" is accepted.
    if (!unicode::is_valid_utf8(text) || unicode::count_code_points(text) != 1) {
      return fail(plugin_error(PluginErrorKind::SettingsDecode, "invalid value: string " + item.dump() +
                                                                    ", expected a character for `" +
                                                                    std::string(member) + "` in `" + record_ + "`"));
    }
    // decode_utf8 reads from position 0, which the check above guarantees starts the string's only
    // character.
    size_t pos = 0;
    out.push_back(unicode::decode_utf8(text, pos));
  }
  return out;
}

}  // namespace varezuzad::plugin
