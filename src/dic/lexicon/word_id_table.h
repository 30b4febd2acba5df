// WordIdTable: the WordPointers part, the list of words spelled by each index form.
//
// The part is a sequence of groups: a varint count, then count varint deltas; the word pointers
// of a group are the running sums of its deltas. A trie value is the byte offset of a group.
// Groups decode lazily and without allocation; every read is bounded by the part, so a corrupt
// table fails the read ("Failed to parse length in WordIdTable", "Failed to parse next word id
// delta", both BinaryParseError) instead of reading outside it.
//
// The decoding is header-only: varints of up to four bytes decode inline, longer ones (and
// any near the end of the part) through the shared decoder.
//
// Thread-safety: immutable; any number of readers may run concurrently.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "dic/read/byte_reader.h"
#include "util/error.h"

namespace varezuzad::dic {

namespace word_id_table_detail {

// One varint of at most 32 bits from [p, end): the bytes used, or 0 when it is truncated,
// malformed or too large. Up to four bytes (28 bits, every word-pointer delta of a sound table)
// decode inline; anything longer or near the end of the data goes to the shared decoder.
inline size_t read_varint32(const uint8_t* p, const uint8_t* end, uint32_t& value) {
  if (p < end && *p < 0x80) [[likely]] {
    value = *p;
    return 1;
  }
  if (end - p >= 4) [[likely]] {
    uint32_t v = p[0] & 0x7fu;
    if (p[1] < 0x80) {
      value = v | (uint32_t{p[1]} << 7);
      return 2;
    }
    v |= uint32_t{p[1] & 0x7fu} << 7;
    if (p[2] < 0x80) {
      value = v | (uint32_t{p[2]} << 14);
      return 3;
    }
    v |= uint32_t{p[2] & 0x7fu} << 14;
    if (p[3] < 0x80) {
      value = v | (uint32_t{p[3]} << 21);
      return 4;
    }
  }
  uint64_t wide = 0;
  bool truncated = false;
  const size_t used = decode_varint(p, end, wide, truncated);
  if (used == 0 || wide > 0xFFFFFFFFu) return 0;
  value = static_cast<uint32_t>(wide);
  return used;
}

Error length_error();
Error delta_error();

}  // namespace word_id_table_detail

class WordIdTable {
 public:
  WordIdTable() = default;
  explicit WordIdTable(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  std::span<const uint8_t> bytes() const { return bytes_; }

  // Lazily decodes one group.
  class Group {
   public:
    Group() = default;
    // Remaining word pointers of the group.
    uint32_t remaining() const { return remaining_; }
    // Byte offset just past the group once it has been read to its end.
    size_t position() const { return position_; }

    enum class Step { kWord, kEnd, kBad };
    // Sets `word_pointer` to the next pointer (28 bits, dictionary bits cleared): kWord; kEnd
    // at the end of the group; kBad for a delta that cannot be read.
    Step step(uint32_t& word_pointer) {
      if (remaining_ == 0) return Step::kEnd;
      uint32_t delta = 0;
      const size_t used = word_id_table_detail::read_varint32(data_ + position_, data_ + size_, delta);
      if (used == 0) return Step::kBad;
      position_ += used;
      --remaining_;
      sum_ += delta;
      word_pointer = static_cast<uint32_t>(sum_ & 0x0fffffffu);
      return Step::kWord;
    }

    // As step(), with the failure as an error.
    Result<bool> next(uint32_t& word_pointer) {
      const Step s = step(word_pointer);
      if (s == Step::kBad) [[unlikely]] return fail(word_id_table_detail::delta_error());
      return s == Step::kWord;
    }

   private:
    friend class WordIdTable;
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t position_ = 0;
    uint32_t remaining_ = 0;
    uint64_t sum_ = 0;
  };

  // The group whose count starts at byte `offset`; false when its count cannot be read.
  bool try_group(size_t offset, Group& group) const {
    uint32_t count = 0;
    const uint8_t* const end = bytes_.data() + bytes_.size();
    const size_t used =
        offset < bytes_.size() ? word_id_table_detail::read_varint32(bytes_.data() + offset, end, count) : 0;
    if (used == 0) return false;
    group.data_ = bytes_.data();
    group.size_ = bytes_.size();
    group.position_ = offset + used;
    group.remaining_ = count;
    group.sum_ = 0;
    return true;
  }

  // The group whose count starts at byte `offset`.
  Result<Group> group(size_t offset) const {
    Group g;
    if (!try_group(offset, g)) [[unlikely]] return fail(word_id_table_detail::length_error());
    return g;
  }

 private:
  std::span<const uint8_t> bytes_;
};

}  // namespace varezuzad::dic
