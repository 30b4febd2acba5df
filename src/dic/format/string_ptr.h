// StringPtr: a packed 32-bit pointer to a string of the Strings part (a flat array of UTF-16LE
// code units), its encoding and decoding, and reading the string it names.
//
// Packing (V = the u32): L = V >> 27. L <= 19: length L, offset = the low 27 bits. L >= 20:
// g = L - 19; length = 19 + (2^(g-1) | X) with X the g-1 bits below bit 27; offset = the low
// 47 - L bits scaled by 2^(L-20). Long strings therefore start at aligned offsets (see
// string_alignment); the longest is 4114 units.
//
// Thread-safety: pure functions over read-only bytes.
#pragma once

#include <bit>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "util/error.h"

namespace varezuzad::dic {

// Strings up to this many units take any offset below 2^27.
inline constexpr uint32_t kMaxShortStringLength = 19;
// The longest string a pointer can name.
inline constexpr uint32_t kMaxStringLength = 4114;

// The alignment class of a string of `length` units: 0 for short strings, else the bit length
// of length - 19 (1 for 20 units ... 12 for 2067-4114, 13 and above for lengths no pointer
// can name).
constexpr uint32_t string_alignment_bits(uint32_t length) {
  return length <= kMaxShortStringLength ? 0 : static_cast<uint32_t>(std::bit_width(length - kMaxShortStringLength));
}

// The offset alignment, in units, that a string of `length` units needs: 1 up to 20 units,
// then 2 for 21-22, 4 for 23-26, ... 2048 for 2067-4114.
constexpr uint32_t string_alignment(uint32_t length) {
  const uint32_t bits = string_alignment_bits(length);
  return bits == 0 ? 1 : 1u << (bits - 1);
}

struct StringPtr {
  uint32_t length = 0;  // UTF-16 code units
  uint32_t offset = 0;  // UTF-16 code units from the start of the Strings part

  static constexpr StringPtr decode(uint32_t value) {
    const uint32_t l = value >> 27;
    if (l <= kMaxShortStringLength) return {l, value & 0x07ffffffu};
    const uint32_t g = l - kMaxShortStringLength;
    const uint32_t high = 1u << (g - 1);
    const uint32_t x = (value >> (28 - g)) & (high - 1);
    const uint32_t shift = l - 20;
    return {kMaxShortStringLength + (high | x), (value & (0x07ffffffu >> shift)) << shift};
  }

  // The packed value; nullopt when the length is above kMaxStringLength, the offset is not
  // aligned as string_alignment(length) requires, or it does not fit the bits left for it.
  constexpr std::optional<uint32_t> encode() const {
    if (length <= kMaxShortStringLength) {
      if (offset >= (1u << 27)) return std::nullopt;
      return (length << 27) | offset;
    }
    if (length > kMaxStringLength) return std::nullopt;
    const uint32_t x = length - kMaxShortStringLength;
    const uint32_t b = string_alignment_bits(length);
    const uint32_t scale = 1u << (b - 1);
    if (offset % scale != 0 || (offset >> (b - 1)) >= (1u << (28 - b))) return std::nullopt;
    return ((b + kMaxShortStringLength) << 27) | ((x - scale) << (28 - b)) | (offset >> (b - 1));
  }

  friend constexpr bool operator==(StringPtr, StringPtr) = default;
};

// Whether the string `ptr` names is exactly `text`, compared unit by unit without decoding;
// false when the units lie outside `strings`.
bool string_equals(std::span<const uint8_t> strings, StringPtr ptr, std::u16string_view text);

// Decodes the string `ptr` names into UTF-8. Fails with InvalidUtf16InBinary when the units lie
// outside `strings` or hold an unpaired surrogate.
Result<std::string> read_string(std::span<const uint8_t> strings, StringPtr ptr);

}  // namespace varezuzad::dic
