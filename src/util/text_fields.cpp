/*
 * Recognizes Unicode white space in UTF-8 text, trims it from both ends of a view and splits a
 * view into the runs between it. The forward scan decodes one character at a time, while the
 * backward scan steps back over continuation bytes to find where a character starts. Returned
 * views point into the input.
 */
#include "util/text_fields.h"

#include "util/unicode.h"

namespace varezuzad::text {

bool is_unicode_whitespace(char32_t c) {
  // Among ASCII controls and space, only space and tab through carriage return count.
  if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  if (c < 0x85) return false;
  return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
         c == 0x202F || c == 0x205F || c == 0x3000;
}

namespace {

// Byte length of the white-space character at `pos`, or 0 when there is none.
size_t whitespace_at(std::string_view text, size_t pos) {
  size_t next = pos;
  const char32_t c = unicode::decode_utf8(text, next);
  return is_unicode_whitespace(c) ? next - pos : 0;
}

// Byte length of the white-space character that ends at `end`, or 0.
size_t whitespace_before(std::string_view text, size_t end) {
  size_t begin = end - 1;
  while (begin > 0 && (static_cast<unsigned char>(text[begin]) & 0xC0) == 0x80 && end - begin < 4) --begin;
  // The character counts only if decoding from begin ends exactly at end.
  return whitespace_at(text, begin) == end - begin ? end - begin : 0;
}

}  // namespace

std::string_view trim(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size()) {
    const size_t n = whitespace_at(text, begin);
    if (n == 0) break;
    begin += n;
  }
  size_t end = text.size();
  while (end > begin) {
    const size_t n = whitespace_before(text, end);
    if (n == 0) break;
    end -= n;
  }
  return text.substr(begin, end - begin);
}

void split_whitespace(std::string_view text, std::vector<std::string_view>& out) {
  out.clear();
  size_t pos = 0;
  size_t field_begin = std::string_view::npos;
  while (pos < text.size()) {
    const size_t n = whitespace_at(text, pos);
    if (n != 0) {
      if (field_begin != std::string_view::npos) out.push_back(text.substr(field_begin, pos - field_begin));
      field_begin = std::string_view::npos;
      pos += n;
      continue;
    }
    if (field_begin == std::string_view::npos) field_begin = pos;
    // Moves past the lead byte; the next loop skips its continuation bytes so a field never splits
    // a character.
    ++pos;
    while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) ++pos;
  }
  if (field_begin != std::string_view::npos) out.push_back(text.substr(field_begin));
}

}  // namespace varezuzad::text
