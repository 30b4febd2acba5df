/*
 * set_up reads "inhibitPair" into (right id, left id) pairs. It checks each pair's type, length
 * and i16 range, and, when the grammar has a connection matrix, that the pair lies inside it. edit
 * later writes kInhibitedCost into each of those cells. pairs_ is replaced only after every pair
 * passes, so a failed set_up keeps the previous pairs.
 */
#include "plugin/connect_cost/inhibit_connection_plugin.h"

#include <string>

#include "dic/grammar.h"
#include "plugin/plugin_error.h"
#include "plugin/settings.h"

namespace varezuzad::plugin {
namespace {

constexpr const char* kMember = "inhibitPair";

Error decode_error(std::string what) {
  return plugin_error(PluginErrorKind::SettingsDecode,
                      std::move(what) + " for `" + kMember + "` in `PluginSettings`");
}

// Unsigned JSON integers are compared as uint64_t, so a huge value cannot wrap into range. Signed
// ones are checked against both ends: 40000 fails, -1 passes as -1. Non-integers such as 1.5 or
// "3" give a type error instead.
Result<int16_t> decode_id(const SettingsReader& reader, const nlohmann::json& value) {
  if (!value.is_number_integer()) return fail(reader.invalid_type(kMember, value, "i16"));
  if (value.is_number_unsigned() ? value.get<uint64_t>() > 32767
                                 : value.get<int64_t>() < -32768 || value.get<int64_t>() > 32767) {
    return fail(decode_error("invalid value: integer `" + value.dump() + "`, expected i16"));
  }
  return static_cast<int16_t>(value.get<int64_t>());
}

}  // namespace

Status InhibitConnectionPlugin::set_up(const nlohmann::json& settings, const config::Config&, dic::Grammar& grammar) {
  const SettingsReader reader(settings, "PluginSettings");
  // A non-object settings value, an absent member and an explicit null all give the same "missing"
  // error.
  const auto it = settings.is_object() ? settings.find(kMember) : settings.end();
  if (!settings.is_object() || it == settings.end() || it->is_null()) return fail(reader.missing(kMember));
  if (!it->is_array()) return fail(reader.invalid_type(kMember, *it, "a sequence"));

  std::vector<std::pair<uint16_t, uint16_t>> pairs;
  pairs.reserve(it->size());
  for (const nlohmann::json& pair : *it) {
    if (!pair.is_array()) return fail(reader.invalid_type(kMember, pair, "an array of length 2"));
    if (pair.size() != 2) {
      return fail(decode_error("invalid length " + std::to_string(pair.size()) + ", expected an array of length 2"));
    }
    VZ_ASSIGN_OR_RETURN(int16_t right, decode_id(reader, pair[0]));
    VZ_ASSIGN_OR_RETURN(int16_t left, decode_id(reader, pair[1]));
    // Negative ids wrap here, e.g. -1 becomes 65535. The matrix check below therefore refuses them
    // as too large.
    pairs.emplace_back(static_cast<uint16_t>(right), static_cast<uint16_t>(left));
  }

  // A right id selects a column (left_size of them), a left id a row (right_size rows).
  if (const dic::ConnectionMatrix* matrix = grammar.matrix(); matrix != nullptr) {
    // A right id indexes columns, so it is checked against left_size, and a left id against
    // right_size.
    const auto columns = static_cast<uint16_t>(matrix->left_size());
    const auto rows = static_cast<uint16_t>(matrix->right_size());
    for (const auto& [right, left] : pairs) {
      if (right < columns && left < rows) continue;
      // The ids are cast back to int16_t, so a wrapped id prints as written in the settings (-1,
      // not 65535). The first offending pair fails set_up.
      return fail(plugin_error(PluginErrorKind::InvalidDataFormat,
                               "inhibitPair [" + std::to_string(static_cast<int16_t>(right)) + ", " +
                                   std::to_string(static_cast<int16_t>(left)) +
                                   "] is outside the connection matrix (left size " + std::to_string(columns) +
                                   ", right size " + std::to_string(rows) + ")"));
    }
  }
  pairs_ = std::move(pairs);
  return {};
}

void InhibitConnectionPlugin::edit(dic::Grammar& grammar) const {
  // Cells are written in configuration order; a repeated pair writes the same cost again. The
  // call's result is discarded.
  for (const auto& [right, left] : pairs_) (void)grammar.set_connect_cost(right, left, kInhibitedCost);
}

}  // namespace varezuzad::plugin
