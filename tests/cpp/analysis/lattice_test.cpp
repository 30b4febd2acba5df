#include "analysis/lattice.h"

#include <gtest/gtest.h>

#include <sstream>

#include "analysis/analysis_fixture.h"

namespace varezuzad::analysis {
namespace {

using testing::TestDictionary;

Node node(uint16_t begin, uint16_t end, int16_t cost, uint16_t left = 1, uint16_t right = 1, uint32_t word = 0xF0000000) {
  return Node{word, begin, end, left, right, cost};
}

// Connection costs (right id of the left word, left id of the right word): BOS/EOS id 0.
std::shared_ptr<TestDictionary> grammar_dic() {
  return TestDictionary::build(testing::row("あ", 1, 1, 0), "3 3\n0 1 10\n1 0 20\n0 2 32767\n2 0 0\n1 1 5\n2 1 5\n");
}

TEST(LatticeTest, OneNodePathCostsWordPlusBothConnections) {
  auto d = grammar_dic();
  Lattice l;
  l.reset(1);
  l.insert(node(0, 1, 100), d->grammar);
  ASSERT_TRUE(l.connect_eos(d->grammar));
  EXPECT_EQ(l.total(1, 0), 110);
  EXPECT_EQ(l.eos_total(), 130);
  std::vector<Lattice::NodeRef> path;
  l.fill_top_path(path);
  ASSERT_EQ(path.size(), 1u);
  EXPECT_EQ(path[0].position, 1);
  EXPECT_EQ(path[0].index, 0);
}

TEST(LatticeTest, EqualTotalsKeepTheEarlierPredecessorAndEosChoice) {
  auto d = grammar_dic();
  Lattice l;
  l.reset(2);
  l.insert(node(0, 1, 0, 1, 1), d->grammar);  // total 10
  l.insert(node(0, 1, 5, 1, 2), d->grammar);  // total 15 -> 5 more to connect on, but 1->1 costs 5 too
  l.insert(node(0, 1, 0, 1, 1), d->grammar);  // total 10, same as the first
  l.insert(node(1, 2, 0, 1, 0), d->grammar);  // from index 0: 10+5; index 1: 15+5; index 2: 10+5
  EXPECT_EQ(l.prev(2, 0).position, 1);
  EXPECT_EQ(l.prev(2, 0).index, 0);
  EXPECT_EQ(l.total(2, 0), 15);
  l.insert(node(1, 2, 0, 1, 0), d->grammar);  // the same total at the end: EOS takes the first
  ASSERT_TRUE(l.connect_eos(d->grammar));
  std::vector<Lattice::NodeRef> path;
  l.fill_top_path(path);
  ASSERT_EQ(path.size(), 2u);
  EXPECT_EQ(path[1].index, 0);
  EXPECT_EQ(path[0].index, 0);
}

TEST(LatticeTest, ExpensiveConnectionStillConnectsButMissingPredecessorDoesNot) {
  auto d = grammar_dic();
  Lattice l;
  l.reset(3);
  l.insert(node(0, 1, 0, 2, 2), d->grammar);  // BOS -> left 2 costs 32767: still connected
  EXPECT_EQ(l.total(1, 0), 32767);
  l.insert(node(2, 3, 0), d->grammar);  // nothing ends at 2
  EXPECT_EQ(l.total(3, 0), Lattice::kUnconnected);
  EXPECT_EQ(l.prev(3, 0).position, Lattice::kNoPrev);
  EXPECT_EQ(l.prev(3, 0).index, Lattice::kNoPrev);
  // A node after the unconnected one stays unconnected too.
  l.reset(4);
  l.insert(node(2, 3, 0), d->grammar);
  l.insert(node(3, 4, 0), d->grammar);
  EXPECT_EQ(l.total(4, 0), Lattice::kUnconnected);
  auto eos = l.connect_eos(d->grammar);
  ASSERT_FALSE(eos);
  EXPECT_EQ(eos.error().kind(), ErrorKind::EosBosDisconnect);
}

TEST(LatticeTest, RightIdBeyondTheMatrixConnectsAtTheForbiddingCost) {
  auto d = grammar_dic();  // 3 x 3: elements 0..8
  Lattice l;
  l.reset(2);
  l.insert(node(0, 1, 0, 1, 9), d->grammar);  // BOS -> left 1 costs 10
  EXPECT_EQ(l.total(1, 0), 10);
  l.insert(node(1, 2, 0, 0, 1), d->grammar);  // element 0 * 3 + 9 lies past the array
  EXPECT_EQ(l.total(2, 0), 10 + dic::ConnectionMatrix::kOutOfMatrixCost);
  EXPECT_EQ(l.prev(2, 0).position, 1);
  // After a reset the ids of the old text no longer count.
  l.reset(1);
  l.insert(node(0, 1, 0, 2, 2), d->grammar);
  EXPECT_EQ(l.total(1, 0), 32767);
}

TEST(LatticeTest, ResetForgetsThePreviousTextAndEmptyTextHasNoPath) {
  auto d = grammar_dic();
  Lattice l;
  l.reset(40);
  for (uint16_t i = 0; i < 40; ++i) l.insert(node(i, i + 1, 1), d->grammar);
  ASSERT_TRUE(l.connect_eos(d->grammar));
  l.reset(2);
  EXPECT_TRUE(l.has_previous(0));
  EXPECT_FALSE(l.has_previous(1));
  EXPECT_TRUE(l.nodes_ending_at(2).empty());
  EXPECT_FALSE(l.eos_connected());
  l.reset(0);
  EXPECT_FALSE(l.connect_eos(d->grammar));
}

// Ids 1 and 2 for words, 3 for white space; connecting from the space is dear, so the words
// after it would rather start a sentence than follow it.
std::shared_ptr<TestDictionary> bridge_dic() {
  return TestDictionary::build(testing::row("あ", 1, 1, 0),
                               "4 4\n1 2 1000\n2 1 1000\n3 1 5000\n3 2 5000\n0 3 0\n1 3 0\n2 3 0\n");
}

std::vector<Lattice::NodeRef> top_path(const Lattice& l) {
  std::vector<Lattice::NodeRef> path;
  l.fill_top_path(path);
  return path;
}

std::vector<std::pair<int, int>> spans(const Lattice& l) {
  std::vector<std::pair<int, int>> out;
  for (const Lattice::NodeRef r : top_path(l)) out.emplace_back(l.node(r.position, r.index).begin, l.node(r.position, r.index).end);
  return out;
}

TEST(LatticeTest, BridgedWordsChooseTheirOwnPredecessorBeforeTheStretch) {
  auto d = bridge_dic();
  Lattice l;
  l.reset(3);
  l.insert(node(0, 1, 0, 1, 1), d->grammar);  // A: right id 1
  l.insert(node(0, 1, 10, 2, 2), d->grammar);  // B: right id 2, dearer
  l.insert(node(1, 2, 0, 3, 3), d->grammar);  // the space
  ASSERT_TRUE(l.bridge(1, 2));
  EXPECT_EQ(l.connect_position(2), 1u);
  EXPECT_EQ(l.connect_position(1), 1u);
  l.insert_from(1, node(2, 3, 0, 1, 1), d->grammar);  // follows A at no cost
  l.insert_from(1, node(2, 3, 0, 2, 2), d->grammar);  // follows B at 10 rather than A at 1000
  EXPECT_EQ(l.prev(3, 0).position, 1);
  EXPECT_EQ(l.prev(3, 0).index, 0);
  EXPECT_EQ(l.total(3, 0), 0);
  EXPECT_EQ(l.prev(3, 1).position, 1);
  EXPECT_EQ(l.prev(3, 1).index, 1);
  EXPECT_EQ(l.total(3, 1), 10);
  ASSERT_TRUE(l.connect_eos(d->grammar));
  // The space is put back between the words it separates.
  EXPECT_EQ(spans(l), (std::vector<std::pair<int, int>>{{0, 1}, {1, 2}, {2, 3}}));
  EXPECT_EQ(top_path(l)[0].index, 0);

  // Without the bridge the words after the space pay for following it.
  l.reset(3);
  l.insert(node(0, 1, 0, 1, 1), d->grammar);
  l.insert(node(1, 2, 0, 3, 3), d->grammar);
  l.insert(node(2, 3, 0, 1, 1), d->grammar);
  EXPECT_EQ(l.total(3, 0), 5000);
}

TEST(LatticeTest, BridgeCoveredByTwoNodesOrOnlyPartlyCovered) {
  auto d = bridge_dic();
  Lattice l;
  l.reset(4);
  l.insert(node(0, 1, 0, 1, 1), d->grammar);
  l.insert(node(1, 2, 0, 3, 3), d->grammar);
  l.insert(node(2, 3, 0, 3, 3), d->grammar);
  EXPECT_FALSE(l.bridge(2, 2));
  ASSERT_TRUE(l.bridge(1, 3));
  EXPECT_FALSE(l.bridge(1, 3)) << "bridges are made left to right, once";
  l.insert_from(1, node(3, 4, 0, 1, 1), d->grammar);
  ASSERT_TRUE(l.connect_eos(d->grammar));
  EXPECT_EQ(spans(l), (std::vector<std::pair<int, int>>{{0, 1}, {1, 2}, {2, 3}, {3, 4}}));

  // The only cover of [1, 3) leaves it: a word over [0, 2), then the space [2, 3).
  l.reset(3);
  l.insert(node(0, 2, 0, 1, 1), d->grammar);
  l.insert(node(2, 3, 0, 3, 3), d->grammar);
  EXPECT_FALSE(l.bridge(1, 3));
  EXPECT_EQ(l.connect_position(3), 3u);
}

TEST(LatticeTest, BridgesAtBothEndsAndOverTheWholeText) {
  auto d = bridge_dic();
  Lattice l;
  // " あ ": the leading stretch connects to BOS, the trailing one to EOS.
  l.reset(3);
  l.insert(node(0, 1, 0, 3, 3), d->grammar);
  ASSERT_TRUE(l.bridge(0, 1));
  l.insert_from(0, node(1, 2, 0, 1, 1), d->grammar);
  l.insert(node(2, 3, 0, 3, 3), d->grammar);
  ASSERT_TRUE(l.bridge(2, 3));
  ASSERT_TRUE(l.connect_eos(d->grammar));
  EXPECT_EQ(l.eos_total(), 0);
  EXPECT_EQ(spans(l), (std::vector<std::pair<int, int>>{{0, 1}, {1, 2}, {2, 3}}));
  // "  ": nothing but white space is its filler alone.
  l.reset(2);
  l.insert(node(0, 1, 0, 3, 3), d->grammar);
  l.insert(node(1, 2, 0, 3, 3), d->grammar);
  ASSERT_TRUE(l.bridge(0, 2));
  ASSERT_TRUE(l.connect_eos(d->grammar));
  EXPECT_EQ(spans(l), (std::vector<std::pair<int, int>>{{0, 1}, {1, 2}}));
}

TEST(LatticeTest, DumpListsNodesFromTheLastPositionWithTheirConnections) {
  auto d = grammar_dic();
  input_text::InputBuffer input;
  input.push_str("あい");
  ASSERT_TRUE(input.start_build());
  input.build(d->categories);
  Lattice l;
  l.reset(2);
  l.insert(node(0, 1, 7, 1, 1), d->grammar);
  l.insert(node(1, 2, 8, 1, 1), d->grammar);
  std::ostringstream out;
  l.dump(out, input, d->grammar, *d->lexicon);
  EXPECT_EQ(out.str(),
            "0: 1 2 い(-1, 0) 名詞, 一般, *, *, *, * 1 1 8: 5\n"
            "1: 0 1 あ(-1, 0) 名詞, 一般, *, *, *, * 1 1 7: 10\n");
}

}  // namespace
}  // namespace varezuzad::analysis
