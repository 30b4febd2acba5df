#include "plugin/path_rewrite/join_numeric/numeric_parser.h"

#include <gtest/gtest.h>

#include <string>

#include "util/unicode.h"

namespace varezuzad::plugin::join_numeric {
namespace {

using ParseError = NumericParser::ParseError;

struct Outcome {
  bool fed;  // every character was accepted
  bool done;
  std::string normalized;
  ParseError error;
};

Outcome parse(std::string_view text) {
  NumericParser parser;
  parser.clear();
  size_t pos = 0;
  while (pos < text.size()) {
    if (!parser.append(unicode::decode_utf8(text, pos))) return {false, false, "", parser.error()};
  }
  const bool done = parser.done();
  return {true, done, parser.normalized(), parser.error()};
}

TEST(NumericParserTest, NormalizesWrittenNumbers) {
  struct Case {
    const char* text;
    const char* normalized;
  };
  const Case cases[] = {
      {"一万二千三百四十五", "12345"},
      {"二十", "20"},
      {"十", "10"},
      {"三百万", "3000000"},
      {"3.5万", "35000"},
      {"1,234", "1234"},
      {"1,234.50", "1234.5"},
      {"1,234,567", "1234567"},
      {"0.5", "0.5"},
      {"2.0", "2"},
      {"007", "007"},
      // A decimal point that a unit moves away leaves no leading zero.
      {"0.5万", "5000"},
      {"0.05億", "5000000"},
      {"00.5", "0.5"},
      {"0.0万", "0"},
      {"〇", "0"},
      {"千二", "1002"},
      {"一億二万", "100020000"},
      {"1.25千", "1250"},
      {"12万3456", "123456"},
      {"一兆", "1000000000000"},
  };
  for (const Case& c : cases) {
    const Outcome out = parse(c.text);
    EXPECT_TRUE(out.fed && out.done) << c.text;
    EXPECT_EQ(out.normalized, c.normalized) << c.text;
  }
}

TEST(NumericParserTest, RefusesCharactersThatCannotContinueTheNumber) {
  struct Case {
    const char* text;
    ParseError error;
  };
  const Case cases[] = {
      {",1", ParseError::Comma},     // a comma needs digits before it
      {"0,1", ParseError::Comma},    // ... and not only zeros
      {"1234,5", ParseError::Comma}, // at most three digits before the first comma
      {"1,23,4", ParseError::Comma}, // groups after a comma have three digits
      {"1,2.5", ParseError::Comma},  // a point after an incomplete group
      {".5", ParseError::Point},     // a point needs digits before it
      {"1.2.3", ParseError::Point},  // one point per group
      {"十.5", ParseError::Point},   // no point after a unit
      {"a", ParseError::None},       // no value at all
      {"十十", ParseError::None},    // 10 + 10 as place values does not add up
      {"万", ParseError::None},      // a large unit needs something to multiply
  };
  for (const Case& c : cases) {
    const Outcome out = parse(c.text);
    EXPECT_FALSE(out.fed) << c.text;
    EXPECT_EQ(out.error, c.error) << c.text;
  }
}

TEST(NumericParserTest, DoneRejectsAHangingPointOrAnIncompleteGroup) {
  struct Case {
    const char* text;
    ParseError error;
    const char* normalized;  // the value read so far, used when the run is cut before the separator
  };
  const Case cases[] = {
      {"12.", ParseError::Point, "12"},
      {"1,23", ParseError::Comma, "123"},
      {"1,234,", ParseError::Comma, "1234"},
  };
  for (const Case& c : cases) {
    const Outcome out = parse(c.text);
    EXPECT_TRUE(out.fed) << c.text;
    EXPECT_FALSE(out.done) << c.text;
    EXPECT_EQ(out.error, c.error) << c.text;
    EXPECT_EQ(out.normalized, c.normalized) << c.text;
  }
}

TEST(NumericParserTest, ClearStartsANewNumber) {
  NumericParser parser;
  parser.clear();
  ASSERT_FALSE(parser.append(U'.'));
  EXPECT_EQ(parser.error(), ParseError::Point);
  parser.clear();
  EXPECT_EQ(parser.error(), ParseError::None);
  for (char32_t c : std::u32string(U"42")) ASSERT_TRUE(parser.append(c));
  ASSERT_TRUE(parser.done());
  EXPECT_EQ(parser.normalized(), "42");
}

}  // namespace
}  // namespace varezuzad::plugin::join_numeric
