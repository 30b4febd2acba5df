/*
 * Steps the double-array prefix walk: each input byte is XORed into the current node offset, and a
 * key ends wherever a matched unit carries the has-leaf bit.
 */
#include "dic/lexicon/trie.h"

namespace varezuzad::dic {

DoubleArrayTrie::PrefixWalk::PrefixWalk(const DoubleArrayTrie& trie, std::span<const uint8_t> input, size_t start)
    : units_(trie.units_.data()), unit_count_(trie.units_.size()), input_(input), position_(start) {
  done_ = unit_count_ == 0 || start > input.size();
  if (!done_) node_ = offset_of(units_[0]);
}

bool DoubleArrayTrie::PrefixWalk::next(uint32_t& value, size_t& end) {
  while (!done_ && position_ < input_.size()) {
    const uint8_t byte = input_[position_++];
    const size_t child = node_ ^ byte;
    if (child >= unit_count_) break;
    const uint32_t unit = units_[child];
    // The mask keeps the leaf bit, so a leaf unit never equals a byte, and the walk ends there.
    if ((unit & 0x800000ffu) != byte) break;
    node_ = child ^ offset_of(unit);
    if ((unit & (1u << 8)) == 0) continue;
    if (node_ >= unit_count_) break;
    value = units_[node_] & 0x7fffffffu;
    end = position_;
    return true;
  }
  done_ = true;
  return false;
}

}  // namespace varezuzad::dic
