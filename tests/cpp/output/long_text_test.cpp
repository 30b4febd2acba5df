/*
 * Checks for_each_piece, which hands a text to a callback in pieces of at most a byte limit,
 * cutting after a sentence end when one fits, else after a space, else at a character boundary.
 * The callback returns false to stop, and the function then returns false. first_piece_length
 * gives the length of the first piece.
 */
#include "output/long_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varezuzad::output {
namespace {

// Collects every piece; the callback always asks for more.
std::vector<std::string> pieces(std::string_view text, size_t limit) {
  std::vector<std::string> out;
  for_each_piece(text, [&](std::string_view piece) {
    out.emplace_back(piece);
    return true;
  }, limit);
  return out;
}

// For limit 12 "あいう。" (12 bytes) and "えお。" end at sentence marks; "かきくけこ。" is 18 bytes with no cut
// point within 12, so it is cut at a character boundary after "かきくけ". With 4-byte 𠮷 and limit 9,
// two characters (8 bytes) fit. Empty text gives no pieces.
TEST(LongTextTest, CutsAfterSentenceEndsElseSpacesElseCharacterBoundaries) {
  struct Case {
    std::string text;
    size_t limit;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"あいう。えお。かきくけこ。", 12, {"あいう。", "えお。", "かきくけ", "こ。"}},
      {"abc def ghi jkl", 8, {"abc def ", "ghi jkl"}},
      {"あいうえおかきくけこ", 10, {"あいう", "えおか", "きくけ", "こ"}},
      {"𠮷𠮷𠮷𠮷", 9, {"𠮷𠮷", "𠮷𠮷"}},
      {"東京 都　大阪", 11, {"東京 ", "都　", "大阪"}},  // the ideographic space too
      {"a.b!c?d", 4, {"a.b!", "c?d"}},
      {"fits", 4, {"fits"}},
      {"", 4, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(pieces(c.text, c.limit), c.expected) << c.text << " / " << c.limit;
}

// The first piece holds as many whole 24-byte sentences as fit in kMaxPieceBytes and the two
// pieces rebuild the line.
TEST(LongTextTest, TheDefaultLimitKeepsOrdinaryLinesWhole) {
  const std::string sentence = "今日は晴れです。";  // 24 bytes
  std::string line;
  for (int i = 0; i < 1000; ++i) line += sentence;  // 24,000 bytes
  const auto parts = pieces(line, kMaxPieceBytes);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].size(), kMaxPieceBytes / sentence.size() * sentence.size());
  EXPECT_EQ(parts[0] + parts[1], line);
  EXPECT_EQ(first_piece_length(sentence), sentence.size());
}

// The second call returns false, so there is no third call and for_each_piece returns false.
TEST(LongTextTest, StopsWhenTheCallerSaysSo) {
  int calls = 0;
  EXPECT_FALSE(for_each_piece("ab cd ef", [&](std::string_view) { return ++calls < 2; }, 4));
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace varezuzad::output
