/*
 * Tests MorphemeList over a tiny dictionary, using the fake rewriter below and the recording fake
 * OOV provider. Fixture::analyse tokenizes and then moves the results into the list. The tests
 * check positions against the unrewritten text, buffer swapping and the borrow refusal, the
 * saturating internal cost, A splits and lookup.
 */
#include "analysis/mlist.h"

#include <gtest/gtest.h>

#include "analysis/analysis_fixture.h"
#include "analysis/split.h"

namespace varezuzad::analysis {
namespace {

using testing::FakeOov;
using testing::row;
using testing::TestDictionary;

// Replaces every "Ⅻ" (three bytes) by "xii", and upper-case ASCII letters by lower-case ones.
class FakeNormalizer : public plugin::InputTextPlugin {
 public:
  Status set_up(const nlohmann::json&, const config::Config&, dic::Grammar&) override { return {}; }
  bool uses_chars() const override { return false; }
  // After a match, p += 2 and the loop's ++p together step over all three bytes.
  Status rewrite_impl(const input_text::InputBuffer& buffer, input_text::EditList& edits) const override {
    const std::string_view text = buffer.current();
    for (size_t p = 0; p < text.size(); ++p) {
      if (text.substr(p, 3) == "Ⅻ") {
        edits.replace(p, p + 3, "xii");
        p += 2;
      } else if (text[p] >= 'A' && text[p] <= 'Z') {
        edits.replace(p, p + 1, static_cast<char32_t>(text[p] - 'A' + 'a'));
      }
    }
    return {};
  }
};

// context points at this object's normalizer and oov, so a Fixture must not be copied or moved.
struct Fixture {
  std::shared_ptr<TestDictionary> dic;
  FakeOov oov;
  FakeNormalizer normalizer;
  AnalysisContext context;
  std::unique_ptr<StatefulTokenizer> tok;
  std::unique_ptr<MorphemeList> list;

  explicit Fixture(const std::string& csv, SplitMode mode = SplitMode::C) {
    dic = TestDictionary::build(csv);
    context = dic->context(dic);
    context.input_text.push_back(&normalizer);
    context.oov.push_back(&oov);
    tok = std::make_unique<StatefulTokenizer>(context, false, mode);
    list = std::make_unique<MorphemeList>(context);
  }
  // A tokenizer error returns before collect_results, leaving the list untouched.
  Status analyse(const std::string& text) {
    tok->reset().push_str(text);
    VZ_RETURN_IF_ERROR(tok->do_tokenize());
    return list->collect_results(*tok);
  }
};

TEST(MorphemeListTest, PositionsAndSurfaceReferToTheOriginalText) {
  Fixture f(row("xii", 1, 1, 10) + row("巻", 1, 1, 10));
  // The rewritten text is "xii巻z". The list still reports Ⅻ at characters 0 to 1, and 巻 from byte
  // 3 because Ⅻ takes three bytes. z matches no entry, so the fake OOV provider makes it.
  ASSERT_TRUE(f.analyse("Ⅻ巻z"));
  ASSERT_EQ(f.list->size(), 3u);
  EXPECT_EQ(f.list->surface(0), "Ⅻ");
  EXPECT_EQ(f.list->begin(0), 0u);
  EXPECT_EQ(f.list->end(0), 1u);
  EXPECT_EQ(f.list->begin_byte(1), 3u);
  EXPECT_EQ(f.list->end_byte(1), 6u);
  EXPECT_EQ(f.list->headword(0).value(), "xii");
  EXPECT_EQ(f.list->dictionary_id(0), 0);
  EXPECT_FALSE(f.list->is_oov(0));
  EXPECT_EQ(f.list->part_of_speech(1)[0], "名詞");
  // The OOV morpheme: no dictionary, every form is its modified-text slice.
  EXPECT_TRUE(f.list->is_oov(2));
  EXPECT_EQ(f.list->dictionary_id(2), -1);
  for (auto form : {f.list->headword(2), f.list->reading_form(2), f.list->normalized_form(2),
                    f.list->dictionary_form(2)}) {
    EXPECT_EQ(form.value(), "z");
  }
  EXPECT_EQ(f.list->get_internal_cost(), f.list->path().back().total_cost - f.list->path().front().total_cost);
}

TEST(MorphemeListTest, CollectingSwapsBuffersAndRefusesWhileBorrowed) {
  Fixture f(row("東", 1, 1, 10) + row("京", 1, 1, 10));
  ASSERT_TRUE(f.analyse("東"));
  EXPECT_EQ(f.list->get_internal_cost(), 0);  // one morpheme
  ASSERT_TRUE(f.analyse("京東"));
  EXPECT_EQ(f.list->size(), 2u);
  EXPECT_EQ(f.list->surface(1), "東");
  EXPECT_EQ(f.list->input().original(), "京東");
  // The tokenizer got the list's old buffers back, emptied of results.
  EXPECT_TRUE(f.tok->top_path().empty());
  {
    // While the borrow lives, collecting fails and the tokenizer keeps its results, so the collect
    // after the scope still receives the 東 analysis.
    InputBorrow borrow = f.list->borrow();
    f.tok->reset().push_str("東");
    ASSERT_TRUE(f.tok->do_tokenize());
    auto st = f.list->collect_results(*f.tok);
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().kind(), ErrorKind::MorphemeListBorrowed);
    EXPECT_EQ(f.list->input().original(), "京東");  // untouched
  }
  ASSERT_TRUE(f.list->collect_results(*f.tok));
  EXPECT_EQ(f.list->input().original(), "東");
}

TEST(MorphemeListTest, InternalCostSaturatesInsteadOfOverflowing) {
  // Totals at both ends of the 32-bit range (costs from a fuzzed or hand-made dictionary): the
  // difference does not fit 32 bits.
  Fixture f(row("東", 1, 1, 10) + row("京", 1, 1, 10), SplitMode::C);
  ASSERT_TRUE(f.analyse("東京"));
  ASSERT_EQ(f.list->size(), 2u);
  // Internal cost is the last total minus the first. INT32_MIN + 5 - INT32_MAX is near -2^32 and
  // clamps to INT32_MIN; 7 - INT32_MIN is 2^31 + 7 and clamps to INT32_MAX.
  f.list->mutable_path().front().total_cost = INT32_MAX;
  f.list->mutable_path().back().total_cost = INT32_MIN + 5;
  EXPECT_EQ(f.list->get_internal_cost(), INT32_MIN);
  f.list->mutable_path().front().total_cost = INT32_MIN;
  f.list->mutable_path().back().total_cost = 7;
  EXPECT_EQ(f.list->get_internal_cost(), INT32_MAX);
}

TEST(MorphemeListTest, SplitIntoLaysPartsByIndexFormLength) {
  // 0 東, 1 京, 2 東京都庁 (A = 0/1/3), 3 都庁.
  const std::string csv = row("東", 1, 1, 10) + row("京", 1, 1, 10) + row("東京都庁", 1, 1, 1, "名詞", "0/1/3", "*") +
                          row("都庁", 1, 1, 10);
  Fixture f(csv);
  // は has no entry and becomes OOV morpheme 0; 東京都庁, at cost 1, beats its parts and becomes
  // morpheme 1.
  ASSERT_TRUE(f.analyse("は東京都庁"));
  ASSERT_EQ(f.list->size(), 2u);
  Path out;
  // Mode C never splits and the B split is "*", so both calls return false and out stays empty.
  EXPECT_FALSE(f.list->split_into(SplitMode::C, 1, out).value());
  EXPECT_FALSE(f.list->split_into(SplitMode::B, 1, out).value());  // empty list
  EXPECT_TRUE(out.empty());
  ASSERT_TRUE(f.list->split_into(SplitMode::A, 1, out).value());
  ASSERT_EQ(out.size(), 3u);
  // The index forms give lengths of 3, 3 and 6 bytes, laid out from byte 3 and character 1; each
  // part keeps the whole word's total.
  const std::pair<int, int> bytes[] = {{3, 6}, {6, 9}, {9, 15}};
  const std::pair<int, int> chars[] = {{1, 2}, {2, 3}, {3, 5}};
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(out[k].begin_byte, bytes[k].first);
    EXPECT_EQ(out[k].end_byte, bytes[k].second);
    EXPECT_EQ(out[k].node.begin, chars[k].first);
    EXPECT_EQ(out[k].node.end, chars[k].second);
    EXPECT_EQ(out[k].total_cost, f.list->path()[1].total_cost);
  }
}

TEST(MorphemeListTest, SplittingKeepsTheInternalCostOfThePath) {
  const std::string csv = row("東", 1, 1, 10) + row("京", 1, 1, 10) + row("東京都庁", 1, 1, 1, "名詞", "0/1/3", "*") +
                          row("都庁", 1, 1, 10);
  Fixture whole(csv, SplitMode::C);
  Fixture split(csv, SplitMode::A);
  ASSERT_TRUE(whole.analyse("は東京都庁"));
  ASSERT_TRUE(split.analyse("は東京都庁"));
  ASSERT_EQ(split.list->size(), 4u);
  // Both paths begin with は, and the last A part keeps 東京都庁's total, so the two differences agree;
  // the non-zero check keeps that from holding trivially.
  EXPECT_NE(whole.list->get_internal_cost(), 0);
  EXPECT_EQ(split.list->get_internal_cost(), whole.list->get_internal_cost());
}

TEST(MorphemeListTest, DamagedSplitLengthsEndPartsOnCharacterBoundaries) {
  // Splitting あい into a (1 byte) and あい: the first part would end inside あ.
  Fixture f(row("a", 1, 1, 10) + row("あい", 1, 1, 10));
  ASSERT_TRUE(f.analyse("aあい"));
  ASSERT_EQ(f.list->size(), 2u);
  const uint32_t list[] = {f.list->word_id(0), f.list->word_id(1)};
  Path out;
  ASSERT_TRUE(append_split_parts(f.list->path()[1], list, *f.context.lexicon, f.list->subset(), f.list->input(), out));
  // Morpheme 1 spans bytes 1 to 7. The first part's 1-byte index form would end at byte 2, so the
  // part is pushed to byte 4, character 2. The second part's index form is 6 bytes, but it stops
  // at the word's end, byte 7.
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].begin_byte, 1);
  EXPECT_EQ(out[0].end_byte, 4);
  EXPECT_EQ(out[0].node.end, 2);
  EXPECT_EQ(out[1].begin_byte, 4);
  EXPECT_EQ(out[1].end_byte, 7);
  EXPECT_EQ(f.list->input().orig_slice_c(out[0].node.begin, out[0].node.end), "あ");
}

TEST(MorphemeListTest, LookupFindsWholeNormalizedTextOnly) {
  Fixture f(row("ab", 1, 1, 10) + row("abc", 1, 1, 10) + row("abc", 2, 2, 20));
  // ABC becomes abc, and both abc rows match. ab covers only a prefix and is left out, and no
  // entry spans abcd.
  EXPECT_EQ(f.list->lookup_into("ABC", dic::InfoSubset{}).value(), 2u);
  EXPECT_EQ(f.list->surface(0), "abc");
  EXPECT_EQ(f.list->end(1), 3u);
  EXPECT_EQ(f.list->headword(1).value(), "abc");
  EXPECT_EQ(f.list->lookup_into("ABCD", dic::InfoSubset{}).value(), 0u);
}

}  // namespace
}  // namespace varezuzad::analysis
