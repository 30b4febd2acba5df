// A group of the word-id table (the WordPointers part): the word pointers of the entries that
// share one index form, in entry order. A trie value is the byte offset of a group.
//
// Encoding: a varint count, then `count` varint deltas; the word pointers are the running sums
// of the deltas (the first taken from 0), of which the low 28 bits are kept.
//
// Decoding is lazy and allocation-free, and every read is bounded by the table, so a corrupt
// table fails the read ("Failed to parse length in WordIdTable", "Failed to parse next word
// id delta", both BinaryParseError) instead of reading outside it. It is header-only so that
// the lookup loop inlines it.
//
// Thread-safety: a decoder is a small value owned by one caller; the bytes are only read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "dic/format/codec.h"
#include "dic/word_id.h"
#include "util/error.h"

namespace varezuzad::dic {

// Appends the group of `word_pointers` (ascending; a pointer below the one before it is
// written as a delta of 0).
void append_word_id_group(std::string& out, std::span<const uint32_t> word_pointers);

Error word_id_group_count_error();  // "Failed to parse length in WordIdTable"
Error word_id_group_delta_error();  // "Failed to parse next word id delta"

class WordIdGroup {
 public:
  WordIdGroup() = default;

  // Starts on the group whose count is at byte `offset` of `table`; false when the count
  // cannot be read.
  bool start(std::span<const uint8_t> table, size_t offset) {
    uint32_t count = 0;
    const uint8_t* const end = table.data() + table.size();
    const size_t used = offset < table.size() ? decode_varint32(table.data() + offset, end, count) : 0;
    if (used == 0) return false;
    data_ = table.data();
    size_ = table.size();
    position_ = offset + used;
    remaining_ = count;
    sum_ = 0;
    return true;
  }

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
    const size_t used = decode_varint32(data_ + position_, data_ + size_, delta);
    if (used == 0) return Step::kBad;
    position_ += used;
    --remaining_;
    sum_ += delta;
    word_pointer = static_cast<uint32_t>(sum_ & WordId::kMaxWordPointer);
    return Step::kWord;
  }

  // As step(), with the failure as an error.
  Result<bool> next(uint32_t& word_pointer) {
    const Step s = step(word_pointer);
    if (s == Step::kBad) [[unlikely]] return fail(word_id_group_delta_error());
    return s == Step::kWord;
  }

 private:
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t position_ = 0;
  uint32_t remaining_ = 0;
  uint64_t sum_ = 0;
};

}  // namespace varezuzad::dic
