/*
 * Builds and reads the low-level encodings of the dictionary format. Varints are written seven
 * bits at a time and read back with a ten-byte limit, and plain strings get a varint byte length.
 * UTF-16 texts are converted from UTF-8 and stored as little-endian units, with or without a u16
 * count, and decode_utf16le turns stored units back into UTF-8.
 */
#include "dic/format/codec.h"

#include "util/unicode.h"

namespace varezuzad::dic {

// Emits the low seven bits with the continuation bit set until the value fits in seven bits; for
// example 300 becomes 0xAC, then 0x02.
void append_varint(std::string& out, uint64_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<char>((value & 0x7f) | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
}

size_t decode_varint(const uint8_t* p, const uint8_t* end, uint64_t& value, bool& truncated) {
  uint64_t result = 0;
  truncated = false;
  for (size_t i = 0; i < 10; ++i) {
    // Running out of bytes before a byte with bit 7 clear sets truncated, so callers can tell
    // short data from a malformed varint.
    if (p + i >= end) {
      truncated = true;
      return 0;
    }
    const uint8_t byte = p[i];
    if (i == 9 && byte > 1) return 0;  // would overflow 64 bits (or continue past 10 bytes)
    result |= static_cast<uint64_t>(byte & 0x7F) << (7 * i);
    if ((byte & 0x80) == 0) {
      value = result;
      return i + 1;
    }
  }
  return 0;  // unreachable: the 10th byte either ended the varint or failed above
}

void append_utf8_string(std::string& out, std::string_view text) {
  append_varint(out, text.size());
  out += text;
}

bool append_utf16_text(std::string& out, std::string_view text) {
  const std::u16string units = unicode::utf8_to_utf16(text);
  // Checked before anything is written, so a text that is too long leaves out unchanged.
  if (units.size() > kMaxUtf16TextUnits) return false;
  append_le<uint16_t>(out, static_cast<uint16_t>(units.size()));
  append_utf16_units(out, units);
  return true;
}

void append_utf16_units(std::string& out, std::u16string_view units) {
  for (char16_t unit : units) append_le<uint16_t>(out, unit);
}

std::optional<std::string> decode_utf16le(const uint8_t* bytes, size_t units) {
  std::string out;
  out.reserve(units * 3 / 2 + 1);
  for (size_t i = 0; i < units; ++i) {
    const char32_t unit = load_le<uint16_t>(bytes + 2 * i);
    if (unit < 0xD800 || unit > 0xDFFF) {
      unicode::append_utf8(out, unit);
      continue;
    }
    // A low surrogate first, or a high surrogate as the last unit, is unpaired and fails the whole
    // text.
    if (unit > 0xDBFF || i + 1 >= units) return std::nullopt;
    const char32_t low = load_le<uint16_t>(bytes + 2 * i + 2);
    if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
    // Combines the pair into one code point; e.g. 0xD83D then 0xDE00 gives 0x10000 + (0x3D << 10)
    // + 0x200 = 0x1F600, and i then skips the low unit.
    unicode::append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
    ++i;
  }
  return out;
}

}  // namespace varezuzad::dic
