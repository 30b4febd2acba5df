#include "analysis/result_node.h"

#include <gtest/gtest.h>

#include "analysis/analysis_fixture.h"
#include "analysis/stateful_tokenizer.h"

namespace varezuzad::analysis {
namespace {

using testing::FakeOov;
using testing::row;
using testing::TestDictionary;

struct Analysed {
  std::shared_ptr<TestDictionary> dic;
  FakeOov oov;
  std::unique_ptr<StatefulTokenizer> tok;

  Analysed(const std::string& csv, const std::string& text) {
    dic = TestDictionary::build(csv);
    AnalysisContext c = dic->context(dic);
    c.oov.push_back(&oov);
    tok = std::make_unique<StatefulTokenizer>(c, false, SplitMode::C);
    tok->reset().push_str(text);
    EXPECT_TRUE(tok->do_tokenize());
  }
};

TEST(ResultNodeTest, ConcatNodesJoinsFormsAndShortensThePath) {
  Analysed a(row("あ", 1, 1, 10) + row("い", 1, 1, 10) + row("う", 1, 1, 10) + row("え", 1, 1, 10) +
                 row("お", 1, 1, 10),
             "あいうえお");
  Path path = a.tok->top_path();
  ASSERT_EQ(path.size(), 5u);
  const int32_t last_total = path[3].total_cost;
  auto joined = concat_nodes(std::move(path), 1, 4, "ゐ", *a.dic->lexicon);
  ASSERT_TRUE(joined);
  ASSERT_EQ(joined->size(), 3u);
  ResultNode& j = (*joined)[1];
  EXPECT_EQ(j.headword(*a.dic->lexicon).value(), "いうえ");
  EXPECT_EQ(j.reading_form(*a.dic->lexicon).value(), "ヨミヨミヨミ");
  EXPECT_EQ(j.normalized_form(*a.dic->lexicon).value(), "ゐ");
  EXPECT_EQ(j.node.word_id, 0xF0000000u | j.info.pos_id);
  EXPECT_EQ(j.node.begin, 1);
  EXPECT_EQ(j.node.end, 4);
  EXPECT_EQ(j.begin_byte, 3);
  EXPECT_EQ(j.end_byte, 12);
  EXPECT_EQ(j.info.index_form_length, 9);
  EXPECT_EQ(j.total_cost, last_total);
  EXPECT_EQ(j.node.cost, 32767);
  EXPECT_EQ(j.node.left_id, 0xFFFF);

  for (auto [b, e] : {std::pair<size_t, size_t>{2, 2}, {3, 1}}) {
    auto bad = concat_nodes(a.tok->top_path(), b, e, std::nullopt, *a.dic->lexicon);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().kind(), ErrorKind::InvalidRange);
  }
}

TEST(ResultNodeTest, ConcatOovNodesPrefersAMatchingLatticeWord) {
  // アイ exists but costs more than ア + イ, so the path has two parts.
  Analysed a(row("ア", 1, 1, 10) + row("イ", 1, 1, 10) + row("アイ", 2, 2, 500), "アイ");
  ASSERT_EQ(a.tok->top_path().size(), 2u);
  auto joined = concat_oov_nodes(a.tok->top_path(), 0, 2, 0, a.tok->lattice(), *a.dic->lexicon, a.tok->input());
  ASSERT_TRUE(joined);
  ASSERT_EQ(joined->size(), 1u);
  ResultNode& j = (*joined)[0];
  EXPECT_FALSE(j.is_oov());
  EXPECT_EQ(j.node.cost, 500);
  EXPECT_EQ(j.node.left_id, 2);
  EXPECT_EQ(j.headword(*a.dic->lexicon).value(), "アイ");
}

TEST(ResultNodeTest, ConcatOovNodesTieRulesAndNewNode) {
  Analysed a(row("ア", 1, 1, 10), "アイ");
  // Hand-made lattice over the same two characters.
  for (auto [second_cost, expected_index] : {std::pair<int16_t, int>{100, 0}, {90, 1}}) {
    Lattice lattice;
    lattice.reset(2);
    lattice.insert(Node{Node::oov_word_id(3), 0, 2, 0, 0, 100}, a.dic->grammar);
    lattice.insert(Node{Node::oov_word_id(4), 0, 2, 0, 0, second_cost}, a.dic->grammar);
    auto joined = concat_oov_nodes(a.tok->top_path(), 0, 2, 0, lattice, *a.dic->lexicon, a.tok->input());
    ASSERT_TRUE(joined);
    EXPECT_EQ((*joined)[0].node.word_id, Node::oov_word_id(3 + expected_index));
    EXPECT_EQ((*joined)[0].headword(*a.dic->lexicon).value(), "アイ");
  }
  // No node spans the range: a new OOV node of the given POS.
  Lattice empty;
  empty.reset(2);
  auto joined = concat_oov_nodes(a.tok->top_path(), 0, 2, 7, empty, *a.dic->lexicon, a.tok->input());
  ASSERT_TRUE(joined);
  EXPECT_EQ((*joined)[0].node.word_id, Node::oov_word_id(7));
  EXPECT_EQ((*joined)[0].node.cost, 32767);
  EXPECT_EQ((*joined)[0].reading_form(*a.dic->lexicon).value(), "アイ");
  EXPECT_FALSE(concat_oov_nodes(a.tok->top_path(), 1, 1, 7, empty, *a.dic->lexicon, a.tok->input()));
}

}  // namespace
}  // namespace varezuzad::analysis
