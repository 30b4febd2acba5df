/*
 * Maps a configured part of speech to a grammar POS id: the grammar's list is searched first, and
 * only under Allow does a miss append a new six-string entry.
 */
#include "plugin/pos_resolution.h"

#include <algorithm>

namespace varezuzad::plugin {

namespace {

// Comma-joins the strings for error text: {"a","b"} gives "a,b".
std::string joined(std::span<const std::string> pos) {
  std::string out;
  for (size_t i = 0; i < pos.size(); ++i) {
    if (i > 0) out += ',';
    out += pos[i];
  }
  return out;
}

}  // namespace

Result<UserPosMode> read_user_pos_mode(const SettingsReader& settings) {
  VZ_ASSIGN_OR_RETURN(size_t index, settings.variant_or("userPOS", {"forbid", "allow"}, 0));
  return index == 0 ? UserPosMode::Forbid : UserPosMode::Allow;
}

Result<uint16_t> resolve_pos(dic::Grammar& grammar, std::span<const std::string> pos, UserPosMode mode) {
  // Only six-string lists are compared; the first equal entry wins, so a duplicate resolves to its
  // lowest id.
  if (pos.size() == 6) {
    const auto& list = grammar.pos_list();
    for (size_t id = 0; id < list.size() && id <= 0xFFFF; ++id) {
      if (std::equal(pos.begin(), pos.end(), list[id].begin())) return static_cast<uint16_t>(id);
    }
  }
  if (mode == UserPosMode::Forbid) {
    return fail(Error::with_text(ErrorKind::InvalidPartOfSpeech,
                                 "POS " + joined(pos) + " was not in the dictionary, user-defined POS are forbidden"));
  }
  if (pos.size() != 6) return fail(Error::with_text(ErrorKind::InvalidPartOfSpeech, joined(pos)));
  // Ids are 16-bit: the appended entry takes id = former count, which must stay below 65536.
  const size_t count = grammar.pos_count();
  if (count > 0xFFFF) return fail(Error::with_text(ErrorKind::InvalidPartOfSpeech, "Too much POS tags registered"));
  // A later call with the same strings finds this appended entry in the search above instead of
  // appending again.
  dic::PosEntry entry;
  std::copy(pos.begin(), pos.end(), entry.begin());
  grammar.append_pos(std::span<const dic::PosEntry>(&entry, 1));
  return static_cast<uint16_t>(count);
}

}  // namespace varezuzad::plugin
