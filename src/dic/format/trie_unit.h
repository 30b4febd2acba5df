// Units of the TrieIndex part: a double-array trie over the UTF-8 bytes of index forms, in the
// unit layout of the published darts-clone design. The builder's double-array builder writes
// them and the lexicon index walks them.
//
// Unit (u32): bits 0-7 label (the key byte that leads to this unit), bit 8 has-leaf (the node
// also ends a key), bit 9 extended offset, bits 10-30 offset (shifted left by 8 when
// extended). A unit with bit 31 set is a leaf holding a value in bits 0-30; it never passes a
// label test, so a walk stops there. The root's offset is that of unit 0; a node at unit i with
// offset o has its child labelled c at (i ^ o) ^ c and the leaf of the key ending at it at
// (i ^ o).
//
// Thread-safety: constants and pure functions.
#pragma once

#include <cstdint>

namespace varezuzad::dic::trie_unit {

inline constexpr uint32_t kLabelMask = 0xffu;
inline constexpr uint32_t kHasLeafBit = 1u << 8;
inline constexpr uint32_t kExtendedOffsetBit = 1u << 9;
inline constexpr uint32_t kLeafBit = 1u << 31;
inline constexpr uint32_t kValueMask = kLeafBit - 1;

// Offsets below kPlainOffsetLimit are stored as they are; larger ones only as multiples of 256
// below kOffsetLimit.
inline constexpr uint32_t kPlainOffsetLimit = 1u << 21;
inline constexpr uint32_t kOffsetLimit = 1u << 29;

constexpr uint32_t offset_of(uint32_t unit) { return (unit >> 10) << ((unit & kExtendedOffsetBit) >> 6); }

constexpr bool can_encode_offset(uint32_t offset) {
  return offset < kPlainOffsetLimit || ((offset & 0xffu) == 0 && offset < kOffsetLimit);
}

// The offset bits (with the extension bit when needed) of a unit; `offset` must satisfy
// can_encode_offset.
constexpr uint32_t encode_offset(uint32_t offset) {
  if (offset < kPlainOffsetLimit) return offset << 10;
  return ((offset >> 8) << 10) | kExtendedOffsetBit;
}

}  // namespace varezuzad::dic::trie_unit
