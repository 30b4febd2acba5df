// DoubleArrayTrie: the TrieIndex part, a double-array trie over the UTF-8 bytes of index
// forms in the darts-clone design (unit layout in dic/format/trie_unit.h), answering
// common-prefix searches.
//
// Every unit index is checked against the array, so a corrupt trie ends a walk early instead
// of reading outside the part. The walk allocates nothing and is header-only, so that the
// lookup loop inlines the unit decoding (two well-predicted compares per byte).
//
// Thread-safety: immutable; any number of walks may run concurrently.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "dic/format/trie_unit.h"
#include "util/cow_array.h"

namespace varezuzad::dic {

class DoubleArrayTrie {
 public:
  DoubleArrayTrie() = default;
  explicit DoubleArrayTrie(CowArray<uint32_t> units) : units_(std::move(units)) {}

  size_t unit_count() const { return units_.size(); }

  // Common-prefix search from `start`: yields every prefix of input[start..] that is a key,
  // by increasing length.
  class PrefixWalk {
   public:
    PrefixWalk(const DoubleArrayTrie& trie, std::span<const uint8_t> input, size_t start)
        : units_(trie.units_.data()),
          unit_count_(trie.units_.size()),
          input_(input.data()),
          input_size_(input.size()),
          position_(start) {
      done_ = unit_count_ == 0 || start > input_size_;
      if (!done_) node_ = trie_unit::offset_of(units_[0]);
    }

    // Advances to the next key; sets its value and the input offset just past it. Returns
    // false when no longer key starts at `start`.
    bool next(uint32_t& value, size_t& end) {
      if (done_) return false;
      const uint32_t* const units = units_;
      const size_t unit_count = unit_count_;
      size_t node = node_;
      size_t position = position_;
      while (position < input_size_) {
        const uint8_t byte = input_[position++];
        const size_t child = node ^ byte;
        if (child >= unit_count) break;
        const uint32_t unit = units[child];
        if ((unit & (trie_unit::kLeafBit | trie_unit::kLabelMask)) != byte) break;
        node = child ^ trie_unit::offset_of(unit);
        if ((unit & trie_unit::kHasLeafBit) == 0) continue;
        if (node >= unit_count) break;
        value = units[node] & trie_unit::kValueMask;
        end = position;
        node_ = node;
        position_ = position;
        return true;
      }
      done_ = true;
      return false;
    }

   private:
    const uint32_t* units_;
    size_t unit_count_;
    const uint8_t* input_;
    size_t input_size_;
    size_t position_;
    size_t node_ = 0;
    bool done_;
  };

  PrefixWalk prefix_walk(std::span<const uint8_t> input, size_t start) const { return {*this, input, start}; }

 private:
  CowArray<uint32_t> units_;
};

}  // namespace varezuzad::dic
