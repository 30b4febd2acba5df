// Decoding the members of a plugin settings object into typed values. Every failure is a
// PluginError of kind SettingsDecode naming the record (`PluginSettings` for most plugins) and
// the member, e.g. "missing field `leftId` in `PluginSettings`".
//
// A member whose value is null counts as absent. Members not asked for are ignored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/error.h"

namespace varezuzad::plugin {

class SettingsReader {
 public:
  SettingsReader(const nlohmann::json& settings, std::string_view record) : settings_(settings), record_(record) {}

  Result<std::optional<std::string>> optional_string(std::string_view member) const;
  Result<std::string> string_or(std::string_view member, std::string_view fallback) const;
  Result<int64_t> required_int(std::string_view member) const;
  Result<std::vector<std::string>> required_strings(std::string_view member) const;
  Result<bool> bool_or(std::string_view member, bool fallback) const;
  // A non-negative integer (absent: `fallback`, or a missing-field error for required_size).
  Result<uint64_t> required_size(std::string_view member) const;
  Result<uint64_t> size_or(std::string_view member, uint64_t fallback) const;
  // An array of strings of exactly one character each, as code points in array order.
  Result<std::vector<char32_t>> required_chars(std::string_view member) const;
  // One of `variants` (returns its index); `fallback_index` when absent.
  Result<size_t> variant_or(std::string_view member, const std::vector<std::string_view>& variants,
                            size_t fallback_index) const;

  Error missing(std::string_view member) const;
  Error invalid_type(std::string_view member, const nlohmann::json& found, std::string_view expected) const;

 private:
  // The member's value, or null when the settings are not an object or it is absent/null.
  const nlohmann::json* find(std::string_view member) const;
  Result<uint64_t> size_of(std::string_view member, const nlohmann::json& value) const;

  const nlohmann::json& settings_;
  std::string record_;
};

}  // namespace varezuzad::plugin
