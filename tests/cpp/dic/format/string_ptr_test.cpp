/*
 * Pins down the 32-bit string pointer layout through decode and encode, the alignment each length
 * needs, and reading or comparing strings stored as UTF-16 units. The cases show a 5-bit length
 * field in the top bits. Below 20 that field is the length and the low 27 bits are the offset.
 * Larger fields give up offset bits to extra length bits and scale the offset by the alignment.
 */
#include "dic/format/string_ptr.h"

#include <gtest/gtest.h>

#include <utility>

#include "dic/dictionary_fixture.h"

namespace varezuzad::dic {
namespace {

TEST(StringPtrTest, DecodesShortAndAlignedLongPointers) {
  struct Case {
    uint32_t value;
    uint32_t length;
    uint32_t offset;
  };
  // Field 21 adds one length bit (bit 26) to a base of 21 and counts the offset in units of 2, so
  // 3 becomes 6. Field 31 with its eleven bits set gives 2067 + 2047 = 4114, and offset 1 scaled
  // by 2048.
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

TEST(StringPtrTest, AlignmentGrowsWithLength) {
  // Lengths up to 20 need no alignment; above that the alignment doubles with each length class,
  // reaching 2048 at 4114.
  EXPECT_EQ(string_alignment(19), 1u);
  EXPECT_EQ(string_alignment(20), 1u);
  EXPECT_EQ(string_alignment(21), 2u);
  EXPECT_EQ(string_alignment(26), 4u);
  EXPECT_EQ(string_alignment(27), 8u);
  EXPECT_EQ(string_alignment(4114), 2048u);
  EXPECT_EQ(string_alignment_bits(4115), 13u);
}

TEST(StringPtrTest, EncodeIsTheInverseOfDecode) {
  for (auto [length, offset] : std::initializer_list<std::pair<uint32_t, uint32_t>>{
           {0, 0}, {5, 100}, {19, 0x07ffffff}, {20, 0}, {22, 6}, {40, 16 * 1000}, {4114, 2048 * 5}}) {
    const auto value = StringPtr{length, offset}.encode();
    ASSERT_TRUE(value) << length;
    EXPECT_EQ(StringPtr::decode(*value), (StringPtr{length, offset})) << length;
  }
  // Every length with the largest offset its alignment class can address.
  for (uint32_t length = 0; length <= kMaxStringLength; ++length) {
    const uint32_t bits = string_alignment_bits(length);
    // bits is the alignment class: 28 - bits offset bits remain, shifted left by bits - 1. For
    // length 4114 that is 0xffff << 11.
    const uint32_t largest = bits == 0 ? 0x07ffffff : ((1u << (28 - bits)) - 1) << (bits - 1);
    const auto value = StringPtr{length, largest}.encode();
    ASSERT_TRUE(value) << length;
    ASSERT_EQ(StringPtr::decode(*value), (StringPtr{length, largest})) << length;
  }
  EXPECT_FALSE((StringPtr{5, 0x08000000}.encode()));            // beyond 27 bits
  EXPECT_FALSE((StringPtr{22, 3}.encode()));                    // not aligned to 2
  EXPECT_FALSE((StringPtr{4114, 2048u << 16}.encode()));        // beyond the offset bits
  EXPECT_FALSE((StringPtr{kMaxStringLength + 1, 0}.encode()));  // too long for any pointer
}

TEST(StringPtrTest, ReadStringChecksRangeAndSurrogates) {
  testing::Bytes b;
  for (char16_t u : std::u16string(u"東京都")) b.u16(u);
  b.u16(0xD800).u16('x');
  // Pointers are {length, offset} in UTF-16 units, so length 2 from unit 1 gives the second and
  // third characters.
  EXPECT_EQ(read_string(b.data, {2, 1}).value(), "京都");
  EXPECT_EQ(read_string(b.data, {0, 5}).value(), "");
  EXPECT_EQ(read_string(b.data, {2, 4}).error().kind(), ErrorKind::InvalidUtf16InBinary);  // past the part
  EXPECT_EQ(read_string(b.data, {2, 3}).error().kind(), ErrorKind::InvalidUtf16InBinary);  // lone surrogate
}

TEST(StringPtrTest, StringEqualsComparesInPlace) {
  testing::Bytes b;
  for (char16_t u : std::u16string(u"東京都")) b.u16(u);
  EXPECT_TRUE(string_equals(b.data, {2, 1}, u"京都"));
  EXPECT_TRUE(string_equals(b.data, {0, 2}, u""));
  EXPECT_FALSE(string_equals(b.data, {2, 1}, u"京"));    // shorter text
  EXPECT_FALSE(string_equals(b.data, {1, 1}, u"京京"));  // same length, other unit
  EXPECT_FALSE(string_equals(b.data, {2, 2}, u"都x"));   // past the part
}

}  // namespace
}  // namespace varezuzad::dic
