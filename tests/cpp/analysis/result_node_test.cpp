/*
 * Tests the joining of neighbouring nodes on a tokenizer's best path. concat_nodes merges a
 * half-open index range into one node with concatenated forms. concat_oov_nodes replaces a range
 * with a lattice node that spans it, or with a new unknown-word node. PathJoiner applies a
 * sequence of joins and must give what repeated concat_nodes calls give. Analysed builds a
 * dictionary from CSV rows, registers one fake unknown-word provider and tokenizes in split mode C
 * at construction, so each test can read the top path at once.
 */
#include "analysis/result_node.h"

#include <gtest/gtest.h>

#include "analysis/analysis_fixture.h"
#include "analysis/stateful_tokenizer.h"

namespace varezuzad::analysis {
namespace {

using testing::FakeOov;
using testing::row;
using testing::TestDictionary;

// The context stores the address of the member oov, so an Analysed has to stay where it was built
// for as long as tok is used.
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
  // path[3] is the last node inside [1, 4); it is read before path is moved away, because the
  // joined node must carry this total cost.
  const int32_t last_total = path[3].total_cost;
  // Joining indices 1 to 4 of five nodes leaves 5 - 3 + 1 = 3 nodes: あ, いうえ and お, so the joined
  // node sits at index 1.
  auto joined = concat_nodes(std::move(path), 1, 4, "ゐ", *a.dic->lexicon);
  ASSERT_TRUE(joined);
  ASSERT_EQ(joined->size(), 3u);
  ResultNode& j = (*joined)[1];
  EXPECT_EQ(j.headword(*a.dic->lexicon).value(), "いうえ");
  // The reading is the three parts' readings laid end to end, while the normalized form is the one
  // passed in.
  EXPECT_EQ(j.reading_form(*a.dic->lexicon).value(), "ヨミヨミヨミ");
  EXPECT_EQ(j.normalized_form(*a.dic->lexicon).value(), "ゐ");
  EXPECT_EQ(j.node.word_id, 0xF0000000u | j.info.pos_id);
  EXPECT_EQ(j.node.begin, 1);
  EXPECT_EQ(j.node.end, 4);
  // Each hiragana takes three bytes in UTF-8, so いうえ runs from byte 3 to byte 12 and its index
  // form is 9 bytes long.
  EXPECT_EQ(j.begin_byte, 3);
  EXPECT_EQ(j.end_byte, 12);
  EXPECT_EQ(j.info.index_form_length, 9);
  EXPECT_EQ(j.total_cost, last_total);
  EXPECT_EQ(j.node.cost, 32767);
  EXPECT_EQ(j.node.left_id, 0xFFFF);

  // A range whose begin equals its end and one whose begin lies past its end are both refused;
  // top_path is taken anew each time because concat_nodes consumes its path.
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
  // Over [0, 2) the lattice holds the dictionary word アイ spanning the whole range, so that word is
  // used with its own cost 500 and left id 2 instead of a new unknown node.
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
  // No lattice node spans [0, 2), so a node is made with the POS id 7 passed in and cost 32767,
  // and its reading is the text itself.
  auto joined = concat_oov_nodes(a.tok->top_path(), 0, 2, 7, empty, *a.dic->lexicon, a.tok->input());
  ASSERT_TRUE(joined);
  EXPECT_EQ((*joined)[0].node.word_id, Node::oov_word_id(7));
  EXPECT_EQ((*joined)[0].node.cost, 32767);
  EXPECT_EQ((*joined)[0].reading_form(*a.dic->lexicon).value(), "アイ");
  // An empty range fails even when a new node could be made.
  EXPECT_FALSE(concat_oov_nodes(a.tok->top_path(), 1, 1, 7, empty, *a.dic->lexicon, a.tok->input()));
}

// Headwords of a path, joined by "|".
std::string headwords(Path& path, const dic::LexiconSet& lexicon) {
  std::string out;
  for (ResultNode& r : path) out += (out.empty() ? "" : "|") + std::string(r.headword(lexicon).value());
  return out;
}

// Each plan's ranges use the indices of the path as already shortened. In the third plan ten nodes
// become nine after [2, 4), then eight after the repeated [2, 4) folds お into うえ. They stay eight
// after the one-node join [0, 1) and end as three after [0, 6).
TEST(ResultNodeTest, PathJoinerGivesWhatOneJoinAfterAnotherGives) {
  std::string csv;
  for (const char* s : {"あ", "い", "う", "え", "お", "か", "き", "く", "け", "こ"}) csv += row(s, 1, 1, 10);
  Analysed a(csv, "あいうえおかきくけこ");
  const dic::LexiconSet& lexicon = *a.dic->lexicon;
  // Ranges in the indices of the path as shortened by the joins before them: left to right,
  // back to the start, and onto a joined node.
  const std::vector<std::vector<std::pair<size_t, size_t>>> plans = {
      {{1, 3}, {3, 5}, {5, 7}},
      {{6, 8}, {0, 2}},
      {{2, 4}, {2, 4}, {0, 1}, {0, 6}},
  };
  for (const auto& plan : plans) {
    Path expected = a.tok->top_path();
    PathJoiner joiner(a.tok->top_path());
    for (auto [b, e] : plan) {
      expected = concat_nodes(std::move(expected), b, e, std::nullopt, lexicon).value();
      ASSERT_TRUE(joiner.concat_nodes(b, e, std::nullopt, lexicon));
      ASSERT_EQ(joiner.size(), expected.size());
      // Begins are compared after every step, so a joiner that agreed only at the end would still
      // fail.
      for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(joiner[i].node.begin, expected[i].node.begin);
    }
    Path joined = joiner.take();
    EXPECT_EQ(headwords(joined, lexicon), headwords(expected, lexicon));
  }
  PathJoiner joiner(a.tok->top_path());
  // Joining [0, 9) of ten nodes leaves two, so the following range [1, 3) reaches past the end.
  ASSERT_TRUE(joiner.concat_nodes(0, 9, std::nullopt, lexicon));
  EXPECT_EQ(joiner.concat_nodes(1, 3, std::nullopt, lexicon).error().kind(), ErrorKind::InvalidRange);
  EXPECT_EQ(joiner.size(), 2u) << "a failed join changes nothing";
}

}  // namespace
}  // namespace varezuzad::analysis
