/*
 * Checks StringPtr::decode against hand-built 32-bit values, and read_string against a part of
 * UTF-16 units. It covers pointers that run past the part and lone surrogates, and both are
 * reported as InvalidUtf16InBinary.
 */
#include "dic/lexicon/string_ptr.h"

#include <gtest/gtest.h>

#include "dic/dictionary_fixture.h"

namespace varezuzad::dic {
namespace {

TEST(StringPtrTest, DecodesShortAndAlignedLongPointers) {
  struct Case {
    uint32_t value;
    uint32_t length;
    uint32_t offset;
  };
  // Field 21 with bit 26 set means length 22, with offset 3 counted in units of 2 (6). Field 31
  // scales offset 1 by 2048.
  const Case cases[] = {
      {(5u << 27) | 100, 5, 100},
      {(19u << 27) | 0x07ffffff, 19, 134217727},
      {20u << 27, 20, 0},
      {(21u << 27) | (1u << 26) | 3, 22, 6},
      {(21u << 27) | 3, 21, 6},
      {(31u << 27) | 0x07ff0000 | 1, 4114, 2048},  // g = 12: all eleven length bits set
      {0, 0, 0},
  };
  for (const Case& c : cases) {
    const StringPtr p = StringPtr::decode(c.value);
    EXPECT_EQ(p.length, c.length) << std::hex << c.value;
    EXPECT_EQ(p.offset, c.offset) << std::hex << c.value;
  }
}

TEST(StringPtrTest, ReadStringChecksRangeAndSurrogates) {
  testing::Bytes b;
  for (char16_t u : std::u16string(u"東京都")) b.u16(u);
  b.u16(0xD800).u16('x');
  // Length 2 from unit 1: the second and third characters.
  EXPECT_EQ(read_string(b.data, {2, 1}).value(), "京都");
  EXPECT_EQ(read_string(b.data, {0, 5}).value(), "");
  EXPECT_EQ(read_string(b.data, {2, 4}).error().kind(), ErrorKind::InvalidUtf16InBinary);  // past the part
  EXPECT_EQ(read_string(b.data, {2, 3}).error().kind(), ErrorKind::InvalidUtf16InBinary);  // lone surrogate
}

}  // namespace
}  // namespace varezuzad::dic
