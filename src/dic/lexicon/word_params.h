// WordParams: the connection parameters of every entry (left id, right id, cost), read from the
// first six bytes of each entry through a copy-on-write view of the Entries part as u64 words:
// entries start at multiples of 8 bytes, so the word at index `word_pointer` is the start of
// that entry, and a field at byte offset k of the header is bits 8k.. of the word.
//
// Thread-safety: reads are concurrent; `set_cost` runs only while a dictionary set is being
// assembled (the open-cost pass of user dictionaries), before it is shared.
#pragma once

#include <cstdint>

#include "dic/format/entry_header.h"
#include "util/cow_array.h"

namespace varezuzad::dic {

struct WordParam {
  int16_t left_id = 0;
  int16_t right_id = 0;
  int16_t cost = 0;

  friend bool operator==(const WordParam&, const WordParam&) = default;
};

class WordParams {
 public:
  WordParams() = default;
  explicit WordParams(CowArray<uint64_t> words) : words_(std::move(words)) {}

  // True when `word_pointer` addresses an 8-byte word inside the part.
  bool contains(uint32_t word_pointer) const { return word_pointer < words_.size(); }

  // `word_pointer` must satisfy contains().
  WordParam get(uint32_t word_pointer) const {
    const uint64_t word = words_[word_pointer];
    return {field(word, EntryField::kLeftId), field(word, EntryField::kRightId), field(word, EntryField::kCost)};
  }

  // Rewrites the cost in memory, keeping the ids; the first write copies the view. Does
  // nothing for a pointer outside the part.
  void set_cost(uint32_t word_pointer, int16_t cost) {
    if (!contains(word_pointer)) return;
    constexpr unsigned kShift = 8 * EntryField::kCost;
    const uint64_t word = words_[word_pointer];
    const uint64_t cost_bits = uint64_t{static_cast<uint16_t>(cost)} << kShift;
    words_.set(word_pointer, (word & ~(uint64_t{0xffff} << kShift)) | cost_bits);
  }

  const CowArray<uint64_t>& words() const { return words_; }

 private:
  // The i16 field at byte `offset` of an entry's first eight bytes.
  static int16_t field(uint64_t word, size_t offset) { return static_cast<int16_t>((word >> (8 * offset)) & 0xffff); }

  CowArray<uint64_t> words_;
};

}  // namespace varezuzad::dic
