/*
 * Tests that trim and split_whitespace treat Unicode white space such as U+3000 and U+00A0 like
 * ASCII space, and that for_each_line hands over each line with its zero-based index.
 */
#include "util/text_fields.h"

#include <gtest/gtest.h>

namespace varezuzad::text {
namespace {

TEST(TextFieldsTest, TrimAndSplitUseUnicodeWhiteSpace) {
  EXPECT_EQ(trim("\u3000 a b\t\u3000"), "a b");
  EXPECT_EQ(trim("\u3000"), "");
  EXPECT_EQ(trim("あ"), "あ");  // a multi-byte character that is not white space stays
  std::vector<std::string_view> fields;
  split_whitespace("ｶﾞ\tガ\u3000x\u00A0 y", fields);
  EXPECT_EQ(fields, (std::vector<std::string_view>{"ｶﾞ", "ガ", "x", "y"}));
  // The same vector is reused; the empty result shows that the call drops earlier fields.
  split_whitespace("   ", fields);
  EXPECT_TRUE(fields.empty());
}

TEST(TextFieldsTest, LinesDropCarriageReturnAndCountFromZero) {
  std::vector<std::pair<size_t, std::string_view>> lines;
  for_each_line("a\r\n\nb", [&](size_t i, std::string_view line) {
    lines.emplace_back(i, line);
    return true;
  });
  EXPECT_EQ(lines, (std::vector<std::pair<size_t, std::string_view>>{{0, "a"}, {1, ""}, {2, "b"}}));
  lines.clear();
  for_each_line("x\n", [&](size_t i, std::string_view line) {
    lines.emplace_back(i, line);
    return true;
  });
  EXPECT_EQ(lines.size(), 1u);
}

}  // namespace
}  // namespace varezuzad::text
