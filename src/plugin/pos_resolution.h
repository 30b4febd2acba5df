// Resolving a configured part of speech (a list of strings) to a POS id of the grammar, shared
// by the OOV providers. Under UserPosMode::Allow a six-string POS the grammar lacks is appended
// to it and gets the next id.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "dic/grammar.h"
#include "plugin/settings.h"
#include "util/error.h"

namespace varezuzad::plugin {

enum class UserPosMode { Forbid, Allow };

// The "userPOS" member: "forbid" (default) or "allow"; SettingsDecode otherwise.
Result<UserPosMode> read_user_pos_mode(const SettingsReader& settings);

// The id of the first POS equal to `pos`; failures are InvalidPartOfSpeech:
// - not found (or not six strings) under Forbid: "POS a,b,... was not in the dictionary,
//   user-defined POS are forbidden";
// - not six strings under Allow: the strings joined by ",";
// - the table already holding more than 65,535 entries: "Too much POS tags registered".
Result<uint16_t> resolve_pos(dic::Grammar& grammar, std::span<const std::string> pos, UserPosMode mode);

}  // namespace varezuzad::plugin
