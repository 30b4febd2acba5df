/*
 * Round-trips integers through append_varint and the two decoders, and counted UTF-16 texts
 * through append_utf16_text and decode_utf16le. decode_varint32 reports a value wider than 32 bits
 * by consuming 0 bytes. A text longer than kMaxUtf16TextUnits is refused and nothing is written.
 */
#include "dic/format/codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varezuzad::dic {
namespace {

const uint8_t* bytes_of(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

TEST(CodecTest, VarintsDecodeToWhatWasAppended) {
  // The values sit on both sides of the 7-bit group edges (127/128, 0x0fffffff/0x10000000) and of
  // the 32-bit limit, so each encoded length is tried.
  for (uint64_t value : {uint64_t{0}, uint64_t{127}, uint64_t{128}, uint64_t{624485}, uint64_t{0x0fffffff},
                         uint64_t{0x10000000}, uint64_t{0xffffffff}, uint64_t{0x100000000}, ~uint64_t{0}}) {
    std::string out;
    append_varint(out, value);
    uint64_t decoded = 0;
    bool truncated = true;
    ASSERT_EQ(decode_varint(bytes_of(out), bytes_of(out) + out.size(), decoded, truncated), out.size()) << value;
    EXPECT_EQ(decoded, value);
    uint32_t narrow = 0;
    const size_t used = decode_varint32(bytes_of(out), bytes_of(out) + out.size(), narrow);
    if (value <= 0xffffffff) {
      EXPECT_EQ(used, out.size()) << value;
      EXPECT_EQ(narrow, value);
    } else {
      EXPECT_EQ(used, 0u) << value;  // too large for a u32 varint
    }
  }
}

TEST(CodecTest, CountedUtf16TextsAndTheirLimit) {
  std::string out;
  ASSERT_TRUE(append_utf16_text(out, "a𠮷"));
  // A u16 count of 3 units ('a' plus the surrogate pair of the second character), then the units
  // in little-endian order: 8 bytes in all.
  EXPECT_EQ(out, std::string("\x03\x00" "a\x00" "\x42\xd8\xb7\xdf", 8));
  EXPECT_EQ(decode_utf16le(bytes_of(out) + 2, 3), "a𠮷");

  std::string limit;
  EXPECT_TRUE(append_utf16_text(limit, std::string(kMaxUtf16TextUnits, 'x')));
  std::string over;
  EXPECT_FALSE(append_utf16_text(over, std::string(kMaxUtf16TextUnits + 1, 'x')));
  EXPECT_TRUE(over.empty());
}

}  // namespace
}  // namespace varezuzad::dic
