/*
 * Builds a double-array trie over sorted byte keys as a flat vector of 32-bit units. A depth-first
 * stack of tasks walks the keys. Each task is a node with the range of keys sharing its prefix.
 * Its labels are the distinct next bytes, with 0 standing for a key that ends there, and find_base
 * picks a base whose XOR with every label hits free units. Free units form one circular doubly
 * linked list over at most 16 open blocks of 256. finish marks every unit never taken as unused
 * and moves the vector out, so one Builder serves one build.
 */
#include "dic/build/double_array_builder.h"

#include "dic/format/trie_unit.h"

namespace varezuzad::build {
namespace {

using dic::trie_unit::can_encode_offset;
using dic::trie_unit::encode_offset;
using dic::trie_unit::kHasLeafBit;
using dic::trie_unit::kLeafBit;

constexpr uint32_t kBlockSize = 256;
constexpr uint32_t kOpenBlocks = 16;
// A unit no node uses: a leaf, which matches no label.
constexpr uint32_t kUnusedUnit = kLeafBit;
constexpr int32_t kNone = -1;

class Builder {
 public:
  explicit Builder(std::span<const TrieKey> keys) : keys_(keys) {}

  std::optional<std::vector<uint32_t>> build() {
    if (!keys_valid()) return std::nullopt;
    add_block();
    // Unit 0 is the root, and taking it first keeps it off the free list. With no keys the result
    // is one block in which only the root is used.
    take(0);
    if (keys_.empty()) return finish();

    struct Task {
      uint32_t index;
      uint32_t begin;
      uint32_t end;
      uint32_t depth;
    };
    std::vector<Task> stack{{0, 0, static_cast<uint32_t>(keys_.size()), 0}};
    std::vector<uint8_t> labels;
    std::vector<uint32_t> starts;  // first key of each label's range
    while (!stack.empty()) {
      const Task task = stack.back();
      stack.pop_back();

      labels.clear();
      starts.clear();
      uint32_t i = task.begin;
      // Keys in a task share their first `depth` bytes. A key that ends there sorts before every
      // longer one, and keys are unique, so only the first can be a leaf.
      const bool has_leaf = keys_[i].key.size() == task.depth;
      if (has_leaf) {
        labels.push_back(0);
        starts.push_back(i);
        ++i;
      }
      for (; i < task.end; ++i) {
        const auto c = static_cast<uint8_t>(keys_[i].key[task.depth]);
        if (labels.empty() || labels.back() != c) {
          labels.push_back(c);
          starts.push_back(i);
        }
      }
      starts.push_back(task.end);

      const std::optional<uint32_t> base = find_base(labels, task.index);
      if (!base) return std::nullopt;
      // Marking the base keeps any two nodes from sharing one.
      base_used_[*base] = 1;
      // The unit already holds the label its parent wrote, so the offset and leaf bit are ORed in.
      units_[task.index] |= encode_offset(task.index ^ *base) | (has_leaf ? kHasLeafBit : 0);

      for (size_t k = 0; k < labels.size(); ++k) take(*base ^ labels[k]);
      if (has_leaf) units_[*base] = kLeafBit | keys_[task.begin].value;
      // Children are pushed from the highest label down, so the lowest is popped and placed first.
      // With a leaf, k stops at 1, since the leaf unit is already written.
      for (size_t k = labels.size(); k-- > (has_leaf ? 1u : 0u);) {
        const uint32_t child = *base ^ labels[k];
        units_[child] = labels[k];
        stack.push_back({child, starts[k], starts[k + 1], task.depth + 1});
      }
    }
    return finish();
  }

 private:
  bool keys_valid() const {
    for (size_t i = 0; i < keys_.size(); ++i) {
      const std::string_view key = keys_[i].key;
      // NUL is refused because label 0 stands for a leaf, and values must stay below kLeafBit,
      // which is ORed onto them. Each key must sort strictly after the one before.
      if (key.empty() || key.find('\0') != std::string_view::npos || keys_[i].value >= kLeafBit) return false;
      if (i > 0 && !(keys_[i - 1].key < key)) return false;
    }
    return true;
  }

  std::optional<uint32_t> find_base(const std::vector<uint8_t>& labels, uint32_t index) {
    if (free_head_ != kNone) {
      int32_t unit = free_head_;
      do {
        // Each candidate puts the first label on a free unit. The first search starts at unit 1,
        // since unit 0 was taken, so with labels[0] 0x61 the base is 0x60. XOR with a byte stays
        // inside the unit's 256-unit block, so every index checked is in range.
        const uint32_t base = static_cast<uint32_t>(unit) ^ labels[0];
        if (fits(base, labels, index)) return base;
        unit = next_[unit];
      } while (unit != free_head_);
    }
    // Nothing fits in the open blocks: a fresh block always does. Matching the node's low
    // byte keeps the offset encodable in extended form when the distance is large.
    const auto block_start = static_cast<uint32_t>(units_.size());
    if (block_start >= dic::trie_unit::kOffsetLimit) return std::nullopt;
    add_block();
    const uint32_t base = block_start | (index & 0xffu);
    if (!can_encode_offset(index ^ base)) return std::nullopt;
    return base;
  }

  bool fits(uint32_t base, const std::vector<uint8_t>& labels, uint32_t index) const {
    if (base_used_[base] || !can_encode_offset(index ^ base)) return false;
    for (uint8_t label : labels) {
      if (used_[base ^ label]) return false;
    }
    return true;
  }

  void add_block() {
    const auto start = static_cast<uint32_t>(units_.size());
    const size_t size = start + kBlockSize;
    units_.resize(size, 0);
    used_.resize(size, 0);
    base_used_.resize(size, 0);
    next_.resize(size, kNone);
    prev_.resize(size, kNone);
    for (uint32_t i = start; i < size; ++i) link(i);
    // Example: adding the 17th block gives 17 - 0 > 16, so block 0 is closed and open_from_
    // becomes 256.
    if (size / kBlockSize - open_from_ / kBlockSize > kOpenBlocks) {
      // Close the oldest open block: its remaining free units are given up for speed.
      for (uint32_t i = open_from_; i < open_from_ + kBlockSize; ++i) {
        if (!used_[i]) unlink(i);
      }
      open_from_ += kBlockSize;
    }
  }

  void link(uint32_t unit) {
    const auto u = static_cast<int32_t>(unit);
    if (free_head_ == kNone) {
      free_head_ = u;
      next_[unit] = prev_[unit] = u;
      return;
    }
    const int32_t tail = prev_[free_head_];
    next_[tail] = u;
    prev_[unit] = tail;
    next_[unit] = free_head_;
    prev_[free_head_] = u;
  }

  void unlink(uint32_t unit) {
    const auto u = static_cast<int32_t>(unit);
    if (next_[unit] == u) {
      free_head_ = kNone;
    } else {
      next_[prev_[unit]] = next_[unit];
      prev_[next_[unit]] = prev_[unit];
      if (free_head_ == u) free_head_ = next_[unit];
    }
    next_[unit] = prev_[unit] = kNone;
  }

  void take(uint32_t unit) {
    used_[unit] = 1;
    // Units below open_from_ are already off the list: used ones were unlinked when taken, and
    // free ones when their block closed.
    if (unit >= open_from_) unlink(unit);
  }

  std::optional<std::vector<uint32_t>> finish() {
    for (size_t i = 0; i < units_.size(); ++i) {
      if (!used_[i]) units_[i] = kUnusedUnit;
    }
    return std::move(units_);
  }

  std::span<const TrieKey> keys_;
  std::vector<uint32_t> units_;
  std::vector<uint8_t> used_;
  std::vector<uint8_t> base_used_;
  std::vector<int32_t> next_;
  std::vector<int32_t> prev_;
  int32_t free_head_ = kNone;
  uint32_t open_from_ = 0;
};

}  // namespace

std::optional<std::vector<uint32_t>> build_double_array(std::span<const TrieKey> keys) {
  return Builder(keys).build();
}

}  // namespace varezuzad::build
