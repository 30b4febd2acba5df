// StringPtr: a packed 32-bit pointer to a string of the Strings part (a flat array of UTF-16LE
// code units), and reading the string it names.
//
// Packing (V = the u32): L = V >> 27. L <= 19: length L, offset = the low 27 bits. L >= 20:
// g = L - 19; length = 19 + (2^(g-1) | X) with X the g-1 bits below bit 27; offset = the low
// 47 - L bits scaled by 2^(L-20). Long strings therefore start at aligned offsets; the longest
// is 4114 units.
//
// Thread-safety: pure functions over read-only bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "util/error.h"

namespace varezuzad::dic {

struct StringPtr {
  uint32_t length = 0;  // UTF-16 code units
  uint32_t offset = 0;  // UTF-16 code units from the start of the Strings part

  static constexpr StringPtr decode(uint32_t value) {
    const uint32_t l = value >> 27;
    if (l <= 19) return {l, value & 0x07ffffffu};
    const uint32_t g = l - 19;
    const uint32_t high = 1u << (g - 1);
    const uint32_t x = (value >> (28 - g)) & (high - 1);
    const uint32_t shift = l - 20;
    return {19 + (high | x), (value & (0x07ffffffu >> shift)) << shift};
  }

  friend constexpr bool operator==(StringPtr, StringPtr) = default;
};

// Decodes the string `ptr` names into UTF-8. Fails with InvalidUtf16InBinary when the units lie
// outside `strings` or hold an unpaired surrogate.
Result<std::string> read_string(std::span<const uint8_t> strings, StringPtr ptr);

}  // namespace varezuzad::dic
