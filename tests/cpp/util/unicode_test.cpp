/*
 * Tests UTF-8 validation and the conversions between UTF-8 and UTF-16; utf16_to_utf8 must refuse a
 * lone surrogate.
 */
#include "util/unicode.h"

#include <gtest/gtest.h>

namespace varezuzad::unicode {
namespace {

TEST(UnicodeTest, Utf8ValidationRejectsMalformedSequences) {
  EXPECT_TRUE(is_valid_utf8("abc東京😀"));
  const char* invalid[] = {"\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE6\x9D", "\x80"};
  for (const char* text : invalid) EXPECT_FALSE(is_valid_utf8(text)) << text;
}

TEST(UnicodeTest, Utf16RoundTripAndLoneSurrogates) {
  const std::string text = "a東😀";
  const std::u16string units = utf8_to_utf16(text);
  // "a" and 東 take one unit each and 😀 a surrogate pair, so there are 4 units but 3 code points.
  EXPECT_EQ(units.size(), 4u);
  EXPECT_EQ(utf16_length(text), 4u);
  EXPECT_EQ(utf16_to_utf8(units).value(), text);
  EXPECT_FALSE(utf16_to_utf8(u"\xD800x").has_value());
  EXPECT_FALSE(utf16_to_utf8(std::u16string(1, char16_t(0xDC00))).has_value());
  EXPECT_EQ(count_code_points(text), 3u);
}

}  // namespace
}  // namespace varezuzad::unicode
