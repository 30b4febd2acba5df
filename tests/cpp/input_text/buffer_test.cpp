/*
 * Exercises InputBuffer through its required call order: push_str, then start_build to check UTF-8
 * and length, then queued edits applied by commit, then build with a character category table.
 * Each commit rewrites the current text and composes m2o, which maps every current byte, plus one
 * end entry, back to an original byte offset. build then fills the character offsets, categories,
 * word-start flags and category run lengths. reset returns the buffer to Clean so it can take the
 * next text.
 */
#include "input_text/buffer.h"

#include <gtest/gtest.h>

#include "config/embedded_resources.h"

namespace varezuzad::input_text {
namespace {

using dic::CategoryType;

// Parsed once, on first use, from the embedded character definition; the optional result is
// dereferenced without a check.
const dic::CharacterCategory& default_categories() {
  static const dic::CharacterCategory table =
      *dic::CharacterCategory::read_character_definition(
          config::embedded_resource_bytes(config::EmbeddedResource::CharDef));
  return table;
}

// Returns a buffer that has passed start_build and is ready for edits; a failed start_build is
// reported but the buffer is still returned.
InputBuffer rewriting(std::string_view text) {
  InputBuffer buffer;
  buffer.push_str(text);
  EXPECT_TRUE(buffer.start_build().has_value());
  return buffer;
}

// Copies m2o into a vector so EXPECT_EQ can compare and print it.
std::vector<uint32_t> m2o(const InputBuffer& buffer) { return {buffer.m2o().begin(), buffer.m2o().end()}; }

// The original text may be at most 49149 bytes; a rejected start_build leaves the state Clean.
TEST(InputBufferTest, OriginalLengthLimit) {
  InputBuffer buffer;
  buffer.push_str(std::string(49149, 'a'));
  EXPECT_TRUE(buffer.start_build().has_value());
  buffer.reset();
  buffer.push_str(std::string(49150, 'a'));
  auto status = buffer.start_build();
  ASSERT_FALSE(status.has_value());
  EXPECT_EQ(status.error().display(), "Input is too long, it can't be more than 49149 bytes, was 49150");
  EXPECT_EQ(buffer.state(), BufferState::Clean);
}

// Each byte string fails start_build with the same message.
TEST(InputBufferTest, InvalidUtf8IsRejected) {
  for (std::string_view bad : {std::string_view("a\xff"), std::string_view("\xe3\x81"), std::string_view("\xed\xa0\x80")}) {
    InputBuffer buffer;
    buffer.push_str(bad);
    auto status = buffer.start_build();
    ASSERT_FALSE(status.has_value());
    EXPECT_EQ(status.error().display(), "Invalid input text: stream did not contain valid UTF-8");
  }
}

// m2o has one entry per current byte plus the end: "ab" replaces あ (bytes 0 to 3), so 'a' maps to
// 0, 'b' to 3, the six bytes of いう to 3 through 8, and the end to 9.
TEST(InputBufferTest, ReplacementMapsFirstByteToStartOthersToEnd) {
  InputBuffer buffer = rewriting("あいう");
  buffer.edits().replace(0, 3, "ab");
  ASSERT_TRUE(buffer.commit().has_value());
  EXPECT_EQ(buffer.current(), "abいう");
  EXPECT_EQ(m2o(buffer), (std::vector<uint32_t>{0, 3, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_TRUE(buffer.edits().empty());
}

// Bytes 1 to 3 ("XY") are removed: 'a' maps to 0, 'b' to its original offset 3 and the end to 4.
TEST(InputBufferTest, EmptyReplacementRemovesRange) {
  InputBuffer buffer = rewriting("aXYb");
  buffer.edits().replace(1, 3, std::string());
  ASSERT_TRUE(buffer.commit().has_value());
  EXPECT_EQ(buffer.current(), "ab");
  EXPECT_EQ(m2o(buffer), (std::vector<uint32_t>{0, 3, 4}));
}

TEST(InputBufferTest, CommitsComposeAndAllReplacementFormsAgree) {
  InputBuffer buffer = rewriting("ｶﾞA");  // 3 + 3 + 1 bytes
  buffer.edits().replace(0, 6, U'ガ');
  buffer.edits().replace(6, 7, std::string("aa"));
  ASSERT_TRUE(buffer.commit().has_value());
  EXPECT_EQ(buffer.current(), "ガaa");
  EXPECT_EQ(m2o(buffer), (std::vector<uint32_t>{0, 6, 6, 6, 7, 7}));
  // The second commit maps through the first one's map.
  buffer.edits().replace(3, 5, "b");
  ASSERT_TRUE(buffer.commit().has_value());
  EXPECT_EQ(buffer.current(), "ガb");
  EXPECT_EQ(m2o(buffer), (std::vector<uint32_t>{0, 6, 6, 6, 7}));

  // Current character 1 ('b') starts at current byte 3, which m2o maps to original byte 6; that is
  // original character 2 after ｶ and ﾞ, so to_orig_char_idx(1) is 2.
  buffer.build(default_categories());
  ASSERT_EQ(buffer.char_count(), 2u);
  EXPECT_EQ(buffer.orig_slice_c(0, 1), "ｶﾞ");
  EXPECT_EQ(buffer.orig_slice_c(1, 2), "A");
  EXPECT_EQ(buffer.curr_slice_c(0, 1), "ガ");
  EXPECT_EQ(buffer.to_orig_char_idx(1), 2u);
  EXPECT_EQ(buffer.to_orig_char_idx(2), 3u);  // the character count maps to the original's
}

// Each pair is queued in order; commit rejects the whole list with InvalidRange, clears it and
// keeps the text.
TEST(InputBufferTest, BadEditListsFailAndLeaveTextUnchanged) {
  struct Case {
    size_t b1, e1, b2, e2;
  };
  const Case cases[] = {
      {3, 6, 0, 3},  // not sorted
      {0, 6, 3, 9},  // overlapping
      {1, 3, 6, 6},  // off a character boundary
      {0, 3, 6, 12}, // past the end
      {6, 3, 9, 9},  // begin after end
  };
  for (const Case& c : cases) {
    InputBuffer buffer = rewriting("あいう");
    buffer.edits().replace(c.b1, c.e1, "x");
    buffer.edits().replace(c.b2, c.e2, "y");
    auto status = buffer.commit();
    ASSERT_FALSE(status.has_value()) << c.b1 << " " << c.b2;
    EXPECT_EQ(status.error().kind(), ErrorKind::InvalidRange);
    EXPECT_EQ(buffer.current(), "あいう");
    EXPECT_TRUE(buffer.edits().empty());
  }
  // A replacement that is not valid UTF-8 also fails the commit.
  InputBuffer buffer = rewriting("abc");
  buffer.edits().replace(0, 1, std::string("\xc3"));
  EXPECT_FALSE(buffer.commit().has_value());
  EXPECT_EQ(buffer.current(), "abc");
}

// After start_build the limit is 65535 bytes: replacing 1 byte of "abc" with 65533 gives 65533 + 2
// = 65535. One more byte fails, and the text, m2o (65535 + 1 entries) and state are kept while the
// edits are dropped.
TEST(InputBufferTest, ModifiedLengthLimitKeepsPreviousState) {
  InputBuffer buffer = rewriting("abc");
  buffer.edits().replace(0, 1, std::string(65533, 'x'));
  ASSERT_TRUE(buffer.commit().has_value());  // exactly 65535 bytes
  EXPECT_EQ(buffer.current().size(), 65535u);
  buffer.edits().replace(0, 0, "y");
  auto status = buffer.commit();
  ASSERT_FALSE(status.has_value());
  EXPECT_EQ(status.error().display(), "Input is too long, it can't be more than 65535 bytes, was 65536");
  EXPECT_EQ(buffer.current().size(), 65535u);
  EXPECT_EQ(buffer.m2o().size(), 65536u);
  EXPECT_TRUE(buffer.edits().empty());
  EXPECT_EQ(buffer.state(), BufferState::Rewriting);
}

TEST(InputBufferTest, WordBoundaryFlags) {
  struct Case {
    const char* text;
    std::vector<uint8_t> can_bow;  // one per byte
  };
  const Case cases[] = {
      {"Abc", {1, 0, 0}},
      {"A1", {1, 1}},
      {"aβ", {1, 1, 0}},        // ALPHA then GREEK share nothing; 2nd byte of β is not a start
      {"あい", {1, 0, 0, 1, 0, 0}},  // hiragana is not a word-run category
      {"", {}},
  };
  for (const Case& c : cases) {
    InputBuffer buffer = rewriting(c.text);
    buffer.build(default_categories());
    std::vector<uint8_t> flags;
    for (size_t b = 0; b < buffer.current().size(); ++b) flags.push_back(buffer.can_bow(b));
    EXPECT_EQ(flags, c.can_bow) << c.text;
  }
}

// a is USER1, b is USER1|USER2, c is USER2 and d is USER3. At a the run a,b has length 2; at b it
// is 2 - 1 = 1 rather than the 2 that b,c would give if counted afresh; d,d give 2 then 1.
TEST(InputBufferTest, ContinuityLengthIsDecrementedNotRecomputed) {
  dic::CharacterCategory table =
      *dic::CharacterCategory::read_character_definition("0x61 USER1\n0x62 USER1|USER2\n0x63 USER2\n0x64 USER3\n");
  InputBuffer buffer = rewriting("abcdd");
  buffer.build(table);
  std::vector<size_t> runs;
  for (size_t c = 0; c < buffer.char_count(); ++c) runs.push_back(buffer.cat_continuous_len(c));
  EXPECT_EQ(runs, (std::vector<size_t>{2, 1, 1, 2, 1}));
}

// "aあ𠀀" is 1 + 3 + 4 bytes: c2b holds each character's first byte plus the end (8), and b2c gives
// each byte's character plus 3 for the end. orig_b2c gives kNoChar for a byte inside a character.
TEST(InputBufferTest, BuildFillsOffsetsAndCategories) {
  InputBuffer buffer = rewriting("aあ𠀀");
  buffer.build(default_categories());
  EXPECT_EQ(buffer.char_count(), 3u);
  EXPECT_EQ(std::vector<uint32_t>(buffer.c2b().begin(), buffer.c2b().end()), (std::vector<uint32_t>{0, 1, 4, 8}));
  EXPECT_EQ(std::vector<uint32_t>(buffer.b2c().begin(), buffer.b2c().end()),
            (std::vector<uint32_t>{0, 1, 1, 1, 2, 2, 2, 2, 3}));
  EXPECT_EQ(buffer.orig_b2c()[1], 1u);
  EXPECT_EQ(buffer.orig_b2c()[2], InputBuffer::kNoChar);
  EXPECT_EQ(buffer.orig_b2c()[8], 3u);
  EXPECT_EQ(buffer.cat_of(1).bits, CategoryType::kHiragana);
  EXPECT_EQ(buffer.state(), BufferState::Built);
}

// reset empties the current and original text and the character data, and the buffer accepts new
// text.
TEST(InputBufferTest, ResetClearsForTheNextText) {
  InputBuffer buffer = rewriting("東京都に住んでいる");
  buffer.build(default_categories());
  buffer.reset();
  EXPECT_EQ(buffer.state(), BufferState::Clean);
  EXPECT_TRUE(buffer.current().empty());
  EXPECT_TRUE(buffer.original().empty());
  EXPECT_EQ(buffer.char_count(), 0u);
  buffer.push_str("x");
  ASSERT_TRUE(buffer.start_build().has_value());
  EXPECT_EQ(buffer.current(), "x");
}

}  // namespace
}  // namespace varezuzad::input_text
