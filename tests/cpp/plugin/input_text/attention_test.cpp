#include "plugin/input_text/attention.h"

#include <gtest/gtest.h>

namespace varezuzad::plugin {
namespace {

// The table is computed by the build; a generator or ICU that disagrees with the ICU the
// plugin runs with shows here.
TEST(AttentionTest, TableAgreesWithIcuForEveryBmpCodePoint) {
  size_t marked = 0;
  for (char32_t c = 0; c < kAttentionTableEnd; ++c) {
    const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
    const bool expected = !surrogate && needs_attention(c);
    ASSERT_EQ(needs_look(c), expected) << std::hex << "U+" << static_cast<uint32_t>(c);
    marked += expected;
  }
  // Letters A-Z, full-width forms, compatibility ideographs and combining marks among them.
  EXPECT_GT(marked, 1000u);
  for (const char32_t c : {U'A', U'Ａ', U'ｶ', U'\u0301', U'\u2460', U'\uF900'}) EXPECT_TRUE(needs_look(c));
  for (const char32_t c : {U'a', U'あ', U'ア', U'漢', U'。', U' '}) EXPECT_FALSE(needs_look(c));
  EXPECT_TRUE(needs_look(U'\U0001F600'));  // above the BMP: always looked at
}

}  // namespace
}  // namespace varezuzad::plugin
