// Builder of the double-array trie that indexes a dictionary, in the unit layout the lexicon
// index reads (dic/format/trie_unit.h).
//
// Bases are found first-fit over a linked list of free units in the most recent blocks of
// 256 units, so building is linear in practice. Units that no node uses hold a bare leaf bit,
// which matches no label, so a walk over any input stops there. Stateless; thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace varezuzad::build {

struct TrieKey {
  std::string_view key;
  uint32_t value;
};

// Keys must be sorted ascending by bytes, unique, non-empty and free of NUL bytes; values
// must be below 2^31. Returns nothing when they are not, or when the trie outgrows the
// offset range.
std::optional<std::vector<uint32_t>> build_double_array(std::span<const TrieKey> keys);

}  // namespace varezuzad::build
