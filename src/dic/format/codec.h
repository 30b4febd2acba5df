// The encodings the dictionary format is built from, shared by the writer and the reader:
// little-endian fixed-width integers (util/little_endian.h), unsigned LEB128 varints and
// UTF-16LE texts.
//
// Varint: 7 value bits per byte, least significant group first, bit 7 set when another byte
// follows; at most 10 bytes, the 10th only 0 or 1. A varint declared u32 must be below 2^32.
// String (header texts, part names, reference ids): a varint byte length, then UTF-8.
// UTF-16 text (POS fields, user data): a u16 count of code units, at most 32767, then the
// units; the Strings part holds bare units with no count.
//
// Thread-safety: pure functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/little_endian.h"

namespace varezuzad::dic {

// The most code units a counted UTF-16 text may hold (its count's sign bit stays clear).
inline constexpr size_t kMaxUtf16TextUnits = 0x7fff;

void append_varint(std::string& out, uint64_t value);

// Decodes one varint from [p, end) into `value`. Returns the number of bytes consumed, or 0
// when the data ends first or the varint is malformed (`truncated` tells which).
size_t decode_varint(const uint8_t* p, const uint8_t* end, uint64_t& value, bool& truncated);

// One varint below 2^32 from [p, end): the bytes used, or 0 when it is truncated, malformed or
// too large. Up to four bytes (28 bits, every word-pointer delta of a sound table) decode
// inline for the lookup loop; anything longer or near the end of the data goes to
// decode_varint.
inline size_t decode_varint32(const uint8_t* p, const uint8_t* end, uint32_t& value) {
  if (p < end && *p < 0x80) [[likely]] {
    value = *p;
    return 1;
  }
  if (end - p >= 4) [[likely]] {
    uint32_t v = p[0] & 0x7fu;
    if (p[1] < 0x80) {
      value = v | (uint32_t{p[1]} << 7);
      return 2;
    }
    v |= uint32_t{p[1] & 0x7fu} << 7;
    if (p[2] < 0x80) {
      value = v | (uint32_t{p[2]} << 14);
      return 3;
    }
    v |= uint32_t{p[2] & 0x7fu} << 14;
    if (p[3] < 0x80) {
      value = v | (uint32_t{p[3]} << 21);
      return 4;
    }
  }
  uint64_t wide = 0;
  bool truncated = false;
  const size_t used = decode_varint(p, end, wide, truncated);
  if (used == 0 || wide > 0xFFFFFFFFu) return 0;
  value = static_cast<uint32_t>(wide);
  return used;
}

// Appends `text` (UTF-8, shorter than 2^32 bytes) as a string; dic/read/byte_reader.h reads it.
void append_utf8_string(std::string& out, std::string_view text);

// Appends valid UTF-8 `text` as a counted UTF-16 text. False (nothing appended) when it needs
// more than kMaxUtf16TextUnits units.
bool append_utf16_text(std::string& out, std::string_view text);

// Appends UTF-16 code units as UTF-16LE, without a count.
void append_utf16_units(std::string& out, std::u16string_view units);

// Decodes `units` UTF-16LE code units starting at `bytes` into UTF-8. nullopt on an unpaired
// surrogate. `bytes` must hold 2 * units bytes.
std::optional<std::string> decode_utf16le(const uint8_t* bytes, size_t units);

}  // namespace varezuzad::dic
