// Builder of the double-array trie that indexes a dictionary.
//
// Produces the unit layout the lexicon index reads (the published darts-clone unit format):
// bits 0-7 label, bit 8 has-leaf, bit 9 offset extension, bits 10-31 offset; a leaf unit has
// bit 31 set and holds the value in bits 0-30. A node at unit i with stored offset o has
// its children at (i ^ o) ^ label; a key's value is the leaf at (i ^ o) of its last node.
// Bases are found first-fit over a linked list of free units in the most recent blocks of
// 256 units, so building is linear in practice. Units that no node uses hold 0x80000000,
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
