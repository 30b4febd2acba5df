/*
 * Checks the output helpers: JSON string escaping, the white-space test and the lookup of a format
 * by name.
 */
#include "output/output_format.h"

#include <gtest/gtest.h>

#include <string>

namespace varezuzad::output {
namespace {

TEST(OutputFormatTest, JsonStringsAreEscapedAsPythonsJsonModuleDoes) {
  // Expected texts from json.dumps(text, ensure_ascii=False).
  const std::pair<std::string, std::string> cases[] = {
      {"東京", "\"東京\""},
      {"", "\"\""},
      {"say \"hi\" \\ bye", "\"say \\\"hi\\\" \\\\ bye\""},
      {"a\nb\rc\td\be\ff", "\"a\\nb\\rc\\td\\be\\ff\""},
      {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\x7f\""},
      {"\u2028 \u3000", "\"\u2028 \u3000\""},
  };
  for (const auto& [text, expected] : cases) {
    std::string out = "x";
    append_json_string(out, text);
    EXPECT_EQ(out, "x" + expected);
  }
}

// The empty string counts as white space only.
TEST(OutputFormatTest, WhiteSpaceIsWhatPythonsIsspaceAccepts) {
  for (const char* text : {"", " ", "\t\r\n\v\f", "\u3000", "\u00a0\u2003\u2028\u205f", "\x1c\x1f", "\u0085"}) {
    EXPECT_TRUE(is_white_space_only(text)) << text;
  }
  for (const char* text : {"a", " a ", "\u200b", "\u00ad", "・", "\u180e"}) {
    EXPECT_FALSE(is_white_space_only(text)) << text;
  }
}

// Names match exactly, case included; any other name gives std::nullopt.
TEST(OutputFormatTest, FormatsByName) {
  EXPECT_EQ(output_format_from_name("mecab"), OutputFormat::Mecab);
  EXPECT_EQ(output_format_from_name("wakati"), OutputFormat::Wakati);
  EXPECT_EQ(output_format_from_name("json"), OutputFormat::Json);
  EXPECT_EQ(output_format_from_name("MeCab"), std::nullopt);
}

}  // namespace
}  // namespace varezuzad::output
