/*
 * Checks ByteReader, a cursor over a byte span with an optional start offset. It covers varints, a
 * 32-bit varint, length-prefixed UTF-8 and UTF-16 strings and little-endian fixed-width integers.
 * Each read returns a result, and failures carry the BinaryParseError or InvalidUtf16InBinary kind
 * and texts such as TruncatedInput, InvalidVarInt and InvalidUtf8.
 */
#include "dic/read/byte_reader.h"

#include <gtest/gtest.h>

#include <vector>

namespace varezuzad::dic {
namespace {

TEST(ByteReaderTest, VarintLimits) {
  struct Case {
    std::vector<uint8_t> bytes;
    bool ok;
    uint64_t value;
    const char* failure;
  };
  // Seven bits per byte, low group first: E5 8E 26 is 0x65 + 0x0E·2^7 + 0x26·2^14 = 624485. Nine
  // 0xFF bytes give 63 bits, so a tenth byte may only be 0x01 and 0x02 overflows. Eleven bytes are
  // too long even when the value is zero, and a set continuation bit at the end is truncation.
  const Case cases[] = {
      {{0x00}, true, 0, ""},
      {{0xE5, 0x8E, 0x26}, true, 624485, ""},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, true, ~0ull, ""},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02}, false, 0, "InvalidVarInt"},
      {{0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00}, false, 0, "InvalidVarInt"},
      {{0x80, 0x80}, false, 0, "TruncatedInput"},
      {{}, false, 0, "TruncatedInput"},
  };
  for (const Case& c : cases) {
    ByteReader reader(c.bytes);
    const auto value = reader.varint();
    ASSERT_EQ(value.has_value(), c.ok) << c.value;
    if (c.ok) {
      EXPECT_EQ(*value, c.value);
      // On success the reader stands just past the varint's last byte.
      EXPECT_EQ(reader.position(), c.bytes.size());
    } else {
      EXPECT_EQ(value.error().kind(), ErrorKind::BinaryParseError);
      EXPECT_EQ(value.error().text(), c.failure);
    }
  }
}

TEST(ByteReaderTest, U32VarintRejectsValuesAbove32Bits) {
  // Four 0xFF bytes give 28 bits and 0x0F the top 4, the largest u32; 0x10 in the fifth byte sets
  // bit 32.
  const std::vector<uint8_t> max = {0xFF, 0xFF, 0xFF, 0xFF, 0x0F};
  const std::vector<uint8_t> over = {0x80, 0x80, 0x80, 0x80, 0x10};
  EXPECT_EQ(ByteReader(max).varint_u32().value(), 0xFFFFFFFFu);
  const auto r = ByteReader(over).varint_u32();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "InvalidVarInt");
}

TEST(ByteReaderTest, Utf8StringsAndFixedInts) {
  // A count of 3 with abc, a count of 2 with C0 AF (C0 never appears in valid UTF-8), then 34 12
  // at offset 7, read little-endian as 0x1234.
  const std::vector<uint8_t> bytes = {0x03, 'a', 'b', 'c', 0x02, 0xC0, 0xAF, 0x34, 0x12};
  ByteReader reader(bytes);
  EXPECT_EQ(reader.utf8_string().value(), "abc");
  const auto bad = reader.utf8_string();
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().display(), "Binary parse error: InvalidUtf8");
  ByteReader ints(bytes, 7);
  EXPECT_EQ(ints.u16().value(), 0x1234);
  // Offset 9 is the end of the 9 bytes, so even one more byte is truncated input.
  EXPECT_EQ(ints.u8().error().text(), "TruncatedInput");
  const std::vector<uint8_t> long_string = {0x05, 'a'};
  EXPECT_EQ(ByteReader(long_string).utf8_string().error().text(), "TruncatedInput");
}

TEST(ByteReaderTest, Utf16Strings) {
  // "a", U+1F600 as a surrogate pair, then a lone high surrogate, then a count past the end.
  const std::vector<uint8_t> bytes = {0x03, 0x00, 'a', 0x00, 0x3D, 0xD8, 0x00, 0xDE,  //
                                      0x01, 0x00, 0x00, 0xD8,                          //
                                      0x02, 0x00, 'x', 0x00};
  // Counts are two bytes little-endian and count 16-bit units: 03 00 is three units, a then the
  // pair D83D DE00, which decodes to U+1F600's four UTF-8 bytes. The next string, at offset 8, is
  // the single unit D800.
  ByteReader reader(bytes);
  EXPECT_EQ(reader.utf16_string().value(), "a\xF0\x9F\x98\x80");
  EXPECT_EQ(reader.utf16_string().error().kind(), ErrorKind::InvalidUtf16InBinary);
  ByteReader past_end(bytes, 12);
  // At offset 12 the count asks for two units and only one remains; this fails as invalid UTF-16,
  // not as a parse error.
  EXPECT_EQ(past_end.utf16_string().error().kind(), ErrorKind::InvalidUtf16InBinary);
  ByteReader no_count(bytes, 15);
  // At offset 15 only one byte is left, too few for the count itself, which is a plain parse
  // error.
  EXPECT_EQ(no_count.utf16_string().error().kind(), ErrorKind::BinaryParseError);
}

}  // namespace
}  // namespace varezuzad::dic
