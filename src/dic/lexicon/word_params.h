// WordParams: the connection parameters of every entry (left id, right id, cost), read from the
// first six bytes of each entry through a copy-on-write view of the Entries part as u64 words
// indexed by word pointer (bits 0-15 left id, 16-31 right id, 32-47 cost).
//
// Thread-safety: reads are concurrent; `set_cost` runs only while a dictionary set is being
// assembled (the open-cost pass of user dictionaries), before it is shared.
#pragma once

#include <cstdint>

#include "util/cow_array.h"

namespace varezuzad::dic {

struct WordParam {
  int16_t left_id = 0;
  int16_t right_id = 0;
  int16_t cost = 0;

  friend bool operator==(const WordParam&, const WordParam&) = default;
};

// The cost that marks a user-dictionary entry whose cost is computed when it is loaded.
inline constexpr int16_t kOpenCost = -32768;

class WordParams {
 public:
  WordParams() = default;
  explicit WordParams(CowArray<uint64_t> words) : words_(std::move(words)) {}

  // True when `word_pointer` addresses an 8-byte word inside the part.
  bool contains(uint32_t word_pointer) const { return word_pointer < words_.size(); }

  // `word_pointer` must satisfy contains().
  WordParam get(uint32_t word_pointer) const {
    const uint64_t word = words_[word_pointer];
    return {static_cast<int16_t>(word & 0xffff), static_cast<int16_t>((word >> 16) & 0xffff),
            static_cast<int16_t>((word >> 32) & 0xffff)};
  }

  // Rewrites the cost in memory, keeping the ids; the first write copies the view. Does
  // nothing for a pointer outside the part.
  void set_cost(uint32_t word_pointer, int16_t cost) {
    if (!contains(word_pointer)) return;
    const uint64_t word = words_[word_pointer];
    const uint64_t cost_bits = uint64_t{static_cast<uint16_t>(cost)} << 32;
    words_.set(word_pointer, (word & ~(uint64_t{0xffff} << 32)) | cost_bits);
  }

  const CowArray<uint64_t>& words() const { return words_; }

 private:
  CowArray<uint64_t> words_;
};

}  // namespace varezuzad::dic
