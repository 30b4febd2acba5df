/*
 * Writes word-id groups as a count followed by deltas between successive word pointers, and builds
 * the two errors the decoder reports.
 */
#include "dic/format/word_id_group.h"

namespace varezuzad::dic {

void append_word_id_group(std::string& out, std::span<const uint32_t> word_pointers) {
  append_varint(out, word_pointers.size());
  uint32_t previous = 0;
  for (uint32_t pointer : word_pointers) {
    // A pointer not above its predecessor is written as 0; e.g. 7, 12, 12 gives deltas 7, 5, 0.
    append_varint(out, pointer > previous ? pointer - previous : 0);
    previous = pointer;
  }
}

Error word_id_group_count_error() {
  return Error::with_text(ErrorKind::BinaryParseError, "Failed to parse length in WordIdTable");
}

Error word_id_group_delta_error() {
  return Error::with_text(ErrorKind::BinaryParseError, "Failed to parse next word id delta");
}

}  // namespace varezuzad::dic
