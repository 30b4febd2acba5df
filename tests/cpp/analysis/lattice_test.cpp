#include "analysis/lattice.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <sstream>

#include "analysis/analysis_fixture.h"

namespace varezuzad::analysis {
namespace {

using testing::TestDictionary;

Node node(uint16_t begin, uint16_t end, int16_t cost, uint16_t left = 1, uint16_t right = 1, uint32_t word = 0xF0000000) {
  return Node{word, begin, end, left, right, cost};
}

std::vector<Lattice::NodeRef> top_path(const Lattice& l) {
  std::vector<Lattice::NodeRef> path;
  l.fill_top_path(path);
  return path;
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
  EXPECT_EQ(l.total(1), 110);
  EXPECT_EQ(l.eos_total(), 130);
  std::vector<Lattice::NodeRef> path;
  l.fill_top_path(path);
  EXPECT_EQ(path, std::vector<Lattice::NodeRef>{1});
}

TEST(LatticeTest, EqualTotalsKeepTheEarlierPredecessorAndEosChoice) {
  auto d = grammar_dic();
  Lattice l;
  l.reset(2);
  l.insert(node(0, 1, 0, 1, 1), d->grammar);  // total 10
  l.insert(node(0, 1, 5, 1, 2), d->grammar);  // total 15 -> 5 more to connect on, but 1->1 costs 5 too
  l.insert(node(0, 1, 0, 1, 1), d->grammar);  // total 10, same as the first
  l.insert(node(1, 2, 0, 1, 0), d->grammar);  // from node 1: 10+5; node 2: 15+5; node 3: 10+5
  EXPECT_EQ(l.prev(4), 1u);
  EXPECT_EQ(l.total(4), 15);
  l.insert(node(1, 2, 0, 1, 0), d->grammar);  // the same total at the end: EOS takes the first
  ASSERT_TRUE(l.connect_eos(d->grammar));
  std::vector<Lattice::NodeRef> path;
  l.fill_top_path(path);
  EXPECT_EQ(path, (std::vector<Lattice::NodeRef>{1, 4}));
}

TEST(LatticeTest, ExpensiveConnectionStillConnectsButMissingPredecessorDoesNot) {
  auto d = grammar_dic();
  Lattice l;
  l.reset(3);
  l.insert(node(0, 1, 0, 2, 2), d->grammar);  // BOS -> left 2 costs 32767: still connected
  EXPECT_EQ(l.total(1), 32767);
  l.insert(node(2, 3, 0), d->grammar);  // nothing ends at 2
  EXPECT_EQ(l.total(2), Lattice::kUnconnected);
  EXPECT_EQ(l.prev(2), Lattice::kNoNode);
  // A node after the unconnected one stays unconnected too.
  l.reset(4);
  l.insert(node(2, 3, 0), d->grammar);
  l.insert(node(3, 4, 0), d->grammar);
  EXPECT_EQ(l.total(2), Lattice::kUnconnected);
  auto eos = l.connect_eos(d->grammar);
  ASSERT_FALSE(eos);
  EXPECT_EQ(eos.error().kind(), ErrorKind::EosBosDisconnect);
}

TEST(LatticeTest, RightIdBeyondTheMatrixConnectsAtTheForbiddingCost) {
  auto d = grammar_dic();  // 3 x 3: elements 0..8
  Lattice l;
  l.reset(2);
  l.insert(node(0, 1, 0, 1, 9), d->grammar);  // BOS -> left 1 costs 10
  EXPECT_EQ(l.total(1), 10);
  l.insert(node(1, 2, 0, 0, 1), d->grammar);  // element 0 * 3 + 9 lies past the array
  EXPECT_EQ(l.total(2), 10 + dic::ConnectionMatrix::kOutOfMatrixCost);
  EXPECT_EQ(l.prev(2), 1u);
  // After a reset the ids of the old text no longer count.
  l.reset(1);
  l.insert(node(0, 1, 0, 2, 2), d->grammar);
  EXPECT_EQ(l.total(1), 32767);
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

// The lattice as plainly specified: every entry ending at a node's begin is priced in 32-bit
// wrapping arithmetic, the earliest winning ties. References count insertions, BOS being 0.
class PlainLattice {
 public:
  struct Entry {
    int32_t total;
    uint16_t right_id;
    uint32_t ref;
  };
  explicit PlainLattice(size_t n) : ends_(n + 1) { ends_[0].push_back(Entry{0, 0, 0}); }

  // The total and the predecessor of the inserted node.
  std::pair<int32_t, uint32_t> insert(const Node& node, const dic::Grammar& grammar) {
    int32_t best = Lattice::kUnconnected;
    uint32_t prev = Lattice::kNoNode;
    for (const Entry& e : ends_[node.begin]) {
      if (e.total == Lattice::kUnconnected) continue;
      const int32_t total = static_cast<int32_t>(static_cast<uint32_t>(e.total) + static_cast<uint32_t>(node.cost) +
                                                 static_cast<uint32_t>(grammar.connect_cost(e.right_id, node.left_id)));
      if (total < best) {
        best = total;
        prev = e.ref;
      }
    }
    ends_[node.end].push_back(Entry{best, node.right_id, ++inserted_});
    return {best, prev};
  }

 private:
  std::vector<std::vector<Entry>> ends_;
  uint32_t inserted_ = 0;
};

// Connection costs small enough that totals often tie.
std::shared_ptr<TestDictionary> random_matrix_dic(std::mt19937& random) {
  std::string matrix = "4 4\n";
  std::uniform_int_distribution<int> cost(0, 2);
  for (int r = 0; r < 4; ++r) {
    for (int l = 0; l < 4; ++l) matrix += std::to_string(r) + " " + std::to_string(l) + " " + std::to_string(5 * cost(random)) + "\n";
  }
  return TestDictionary::build(testing::row("あ", 1, 1, 0), matrix);
}

// Random lattices, nodes inserted by increasing begin as the analysis does (some of no length,
// some unreachable), checked node by node against the plain scan: equal totals, and left ids
// met again at one position.
TEST(LatticeTest, ChoosesThePlainScansPredecessorOnRandomLattices) {
  std::mt19937 random(11);
  constexpr size_t n = 40;
  for (int round = 0; round < 300; ++round) {
    auto d = random_matrix_dic(random);
    Lattice lattice;
    lattice.reset(n);
    PlainLattice plain(n);
    Lattice::NodeRef ref = Lattice::kBos;
    std::uniform_int_distribution<int> id(0, 3), count(0, 6), length(0, 3), cost(0, 2);
    for (size_t begin = 0; begin < n; ++begin) {
      for (int k = count(random); k > 0; --k) {
        const Node inserted = node(uint16_t(begin), uint16_t(std::min(n, begin + length(random))),
                                   int16_t(5 * cost(random)), uint16_t(id(random)), uint16_t(id(random)));
        const auto [total, prev] = plain.insert(inserted, d->grammar);
        lattice.insert(inserted, d->grammar);
        ++ref;
        ASSERT_EQ(lattice.total(ref), total) << "round " << round << " node " << ref;
        ASSERT_EQ(lattice.prev(ref), prev) << "round " << round << " node " << ref;
      }
    }
  }
}

TEST(LatticeTest, TotalsThatWrapAroundChooseAsThePlainScan) {
  // Left id 1 after anything costs 32767, left id 2 after right id 1 nothing.
  auto d = TestDictionary::build(testing::row("あ", 1, 1, 0), "3 3\n0 1 32767\n1 1 32767\n1 2 0\n");
  constexpr size_t kChain = 32768;  // 65534 per node: INT32_MAX - 65535 at its end
  Lattice l;
  l.reset(kChain + 2);
  for (size_t i = 0; i < kChain; ++i) l.insert(node(uint16_t(i), uint16_t(i + 1), 32767), d->grammar);
  ASSERT_EQ(l.total(kChain), std::numeric_limits<int32_t>::max() - 65535);
  l.insert(node(kChain, kChain + 1, 0), d->grammar);      // A: INT32_MAX - 32768
  l.insert(node(kChain, kChain + 1, 30000), d->grammar);  // B: INT32_MAX - 2768
  // After B the sum wraps below A's: the plain scan takes B.
  l.insert(node(kChain + 1, kChain + 2, 10000, 2, 1), d->grammar);
  EXPECT_EQ(l.prev(kChain + 3), kChain + 2);
  EXPECT_EQ(l.total(kChain + 3), std::numeric_limits<int32_t>::min() + 7231);
}

TEST(LatticeTest, MoreThan65535NodesEndingAtOnePosition) {
  auto d = grammar_dic();
  Lattice l;
  l.reset(2);
  constexpr uint32_t kCount = 70000;
  for (uint32_t i = 0; i < kCount; ++i) l.insert(node(0, 1, i + 1 == kCount ? 0 : 100), d->grammar);
  EXPECT_EQ(l.nodes_ending_at(1).size(), kCount);
  l.insert(node(1, 2, 0), d->grammar);
  EXPECT_EQ(l.prev(kCount + 1), kCount) << "the cheapest node is the last one inserted";
  ASSERT_TRUE(l.connect_eos(d->grammar));
  EXPECT_EQ(top_path(l), (std::vector<Lattice::NodeRef>{kCount, kCount + 1}));
}

TEST(LatticeTest, TextOf65535CharactersHasItsPath) {
  auto d = grammar_dic();
  Lattice l;
  constexpr size_t kLength = 65535;
  l.reset(kLength);
  for (size_t i = 0; i < kLength; ++i) l.insert(node(uint16_t(i), uint16_t(i + 1), 1), d->grammar);
  ASSERT_TRUE(l.connect_eos(d->grammar));
  const std::vector<Lattice::NodeRef> path = top_path(l);
  ASSERT_EQ(path.size(), kLength);
  EXPECT_EQ(l.node(path.back()).end, kLength);
}

// Ids 1 and 2 for words, 3 for white space; connecting from the space is dear, so the words
// after it would rather start a sentence than follow it.
std::shared_ptr<TestDictionary> bridge_dic() {
  return TestDictionary::build(testing::row("あ", 1, 1, 0),
                               "4 4\n1 2 1000\n2 1 1000\n3 1 5000\n3 2 5000\n0 3 0\n1 3 0\n2 3 0\n");
}

std::vector<std::pair<int, int>> spans(const Lattice& l) {
  std::vector<std::pair<int, int>> out;
  for (const Lattice::NodeRef r : top_path(l)) out.emplace_back(l.node(r).begin, l.node(r).end);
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
  EXPECT_EQ(l.prev(4), 1u);
  EXPECT_EQ(l.total(4), 0);
  EXPECT_EQ(l.prev(5), 2u);
  EXPECT_EQ(l.total(5), 10);
  ASSERT_TRUE(l.connect_eos(d->grammar));
  // The space is put back between the words it separates.
  EXPECT_EQ(spans(l), (std::vector<std::pair<int, int>>{{0, 1}, {1, 2}, {2, 3}}));
  EXPECT_EQ(top_path(l)[0], 1u);

  // Without the bridge the words after the space pay for following it.
  l.reset(3);
  l.insert(node(0, 1, 0, 1, 1), d->grammar);
  l.insert(node(1, 2, 0, 3, 3), d->grammar);
  l.insert(node(2, 3, 0, 1, 1), d->grammar);
  EXPECT_EQ(l.total(3), 5000);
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
