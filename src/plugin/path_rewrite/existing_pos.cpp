/*
 * Looks up a six-string part of speech in the grammar's list by exact comparison, and otherwise
 * reports the strings as the error text.
 */
#include "plugin/path_rewrite/existing_pos.h"

#include <algorithm>

namespace varezuzad::plugin {

Result<uint16_t> find_existing_pos(const dic::Grammar& grammar, std::span<const std::string> pos) {
  if (pos.size() == 6) {
    const std::vector<dic::PosEntry>& list = grammar.pos_list();
    // Ids stop at 0xFFFF so the result fits uint16_t; with duplicate entries the lowest id wins.
    for (size_t id = 0; id < list.size() && id <= 0xFFFF; ++id) {
      if (std::equal(pos.begin(), pos.end(), list[id].begin())) return static_cast<uint16_t>(id);
    }
  }
  std::string message = "[";
  for (size_t i = 0; i < pos.size(); ++i) {
    if (i > 0) message += ", ";
    message += '"' + pos[i] + '"';
  }
  message += ']';
  return fail(Error::with_text(ErrorKind::InvalidPartOfSpeech, std::move(message)));
}

}  // namespace varezuzad::plugin
