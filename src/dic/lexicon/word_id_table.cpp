#include "dic/lexicon/word_id_table.h"

#include "dic/read/byte_reader.h"

namespace varezuzad::dic {
namespace {

Error table_error(const char* message) { return Error::with_text(ErrorKind::BinaryParseError, message); }

}  // namespace

Result<WordIdTable::Group> WordIdTable::group(size_t offset) const {
  uint64_t count = 0;
  bool truncated = false;
  const size_t used =
      offset < bytes_.size() ? decode_varint(bytes_.data() + offset, bytes_.data() + bytes_.size(), count, truncated) : 0;
  if (used == 0 || count > 0xFFFFFFFFu) return fail(table_error("Failed to parse length in WordIdTable"));
  Group group;
  group.bytes_ = bytes_;
  group.position_ = offset + used;
  group.remaining_ = static_cast<uint32_t>(count);
  return group;
}

Result<bool> WordIdTable::Group::next(uint32_t& word_pointer) {
  if (remaining_ == 0) return false;
  uint64_t delta = 0;
  bool truncated = false;
  const size_t used = decode_varint(bytes_.data() + position_, bytes_.data() + bytes_.size(), delta, truncated);
  if (used == 0 || delta > 0xFFFFFFFFu) return fail(table_error("Failed to parse next word id delta"));
  position_ += used;
  --remaining_;
  sum_ += delta;
  word_pointer = static_cast<uint32_t>(sum_ & 0x0fffffffu);
  return true;
}

}  // namespace varezuzad::dic
