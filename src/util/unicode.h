// UTF-8 and UTF-16 helpers shared by the readers, the builder and the input buffer.
//
// Decoding is strict: overlong forms, surrogate code points encoded in UTF-8, values above
// U+10FFFF and unpaired UTF-16 surrogates are invalid.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varezuzad::unicode {

inline constexpr char32_t kInvalid = 0xFFFFFFFF;

// Length of the UTF-8 sequence that starts with `lead` (1-4), or 0 for a byte that cannot
// start one.
inline size_t utf8_sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xC2) return 0;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  if (lead < 0xF5) return 4;
  return 0;
}

// Decodes the code point at `text[pos]` and advances `pos` past it. Returns kInvalid (and
// advances by one byte) on malformed input.
char32_t decode_utf8(std::string_view text, size_t& pos);

// Decodes the code point that starts at `text[pos]` assuming valid UTF-8 (no checks; for
// text already validated).
inline char32_t decode_utf8_unchecked(const unsigned char* p, size_t length) {
  switch (length) {
    case 1: return p[0];
    case 2: return ((p[0] & 0x1Fu) << 6) | (p[1] & 0x3Fu);
    case 3: return ((p[0] & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
    default: return ((p[0] & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
  }
}

void append_utf8(std::string& out, char32_t code_point);

bool is_valid_utf8(std::string_view text);

// Number of code points of valid UTF-8 text.
size_t count_code_points(std::string_view text);

// UTF-8 -> UTF-16 code units. The input must be valid UTF-8.
std::u16string utf8_to_utf16(std::string_view text);

// UTF-16 code units -> UTF-8; nullopt on an unpaired surrogate.
std::optional<std::string> utf16_to_utf8(std::u16string_view units);

// Number of UTF-16 code units needed for valid UTF-8 text.
size_t utf16_length(std::string_view text);

}  // namespace varezuzad::unicode
