/*
 * Strict UTF-8 decoding and encoding, with conversions between UTF-8 and UTF-16. decode_utf8 is
 * the only checking decoder: is_valid_utf8 runs it over each non-ASCII sequence, and utf8_to_utf16
 * uses it to turn malformed bytes into U+FFFD. utf16_to_utf8 writes its output through
 * append_utf8. The two counting functions look only at lead bytes, so they rely on text that is
 * already valid.
 */
#include "util/unicode.h"

namespace varezuzad::unicode {

// Requires pos < text.size(). Overlong 2-byte forms never get this far, because
// utf8_sequence_length rejects the leads C0 and C1. On any failure pos moves by one byte, so a
// caller can resume at the next byte.
char32_t decode_utf8(std::string_view text, size_t& pos) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + pos;
  const size_t length = utf8_sequence_length(p[0]);
  if (length == 0 || pos + length > text.size()) {
    ++pos;
    return kInvalid;
  }
  for (size_t i = 1; i < length; ++i) {
    if ((p[i] & 0xC0) != 0x80) {
      ++pos;
      return kInvalid;
    }
  }
  // For example, E0 80 80 decodes to 0, which is below 0x800, and F4 90 80 80 decodes to 0x110000;
  // the check below rejects both.
  const char32_t cp = decode_utf8_unchecked(p, length);
  // Overlong 3- and 4-byte forms, surrogates and values past U+10FFFF.
  if ((length == 3 && cp < 0x800) || (length == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
      (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return kInvalid;
  }
  pos += length;
  return cp;
}

// There is no range check, so callers must pass a valid code point; U+3000 gives E3 80 80.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Empty text is valid, and ASCII bytes skip the decoder.
bool is_valid_utf8(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size()) {
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      ++pos;
      continue;
    }
    if (decode_utf8(text, pos) == kInvalid) return false;
  }
  return true;
}

size_t count_code_points(std::string_view text) {
  size_t count = 0;
  // Counts the bytes that are not of the form 10xxxxxx; "あい" has 6 bytes but only 2 leads.
  for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

size_t utf16_length(std::string_view text) {
  size_t units = 0;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // A lead of F0 or above starts a code point above U+FFFF, which needs a surrogate pair.
    if ((byte & 0xC0) != 0x80) units += byte >= 0xF0 ? 2 : 1;
  }
  return units;
}

std::u16string utf8_to_utf16(std::string_view text) {
  std::u16string out;
  // No code point takes more UTF-16 units than UTF-8 bytes, so text.size() bounds the output.
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    const char32_t cp = decode_utf8(text, pos);
    // kInvalid is itself above 0x10000, so it has to be excluded here. For example, U+1F600 gives
    // D83D DE00.
    if (cp >= 0x10000 && cp != kInvalid) {
      out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      out.push_back(cp == kInvalid ? u'\uFFFD' : static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::optional<std::string> utf16_to_utf8(std::u16string_view units) {
  std::string out;
  // One unit yields at most three bytes, and a surrogate pair yields four bytes for two units, so
  // three bytes per unit is always enough.
  out.reserve(units.size() * 3);
  for (size_t i = 0; i < units.size(); ++i) {
    const char16_t unit = units[i];
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 1 >= units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF) return std::nullopt;
      const char32_t cp = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      append_utf8(out, cp);
      // Skips the low surrogate that was just consumed.
      ++i;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      return std::nullopt;
    } else {
      append_utf8(out, unit);
    }
  }
  return out;
}

}  // namespace varezuzad::unicode
