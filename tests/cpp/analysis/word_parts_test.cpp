#include "analysis/word_parts.h"

#include <gtest/gtest.h>

#include "analysis/analysis_fixture.h"

namespace varezuzad::analysis {
namespace {

using testing::FakeOov;
using testing::row;
using testing::TestDictionary;

// Word ids of the dictionary's entries, in file order.
std::vector<uint32_t> entry_ids(const TestDictionary& d) {
  std::vector<uint32_t> ids;
  auto walk = d.lexicon->lexicon(0).iterate_entries();
  uint32_t pointer = 0;
  while (walk.next(pointer).value()) ids.push_back(pointer);
  return ids;
}

// Joins the whole path into its first node: parts must come out unjoined.
class JoinAll : public plugin::PathRewritePlugin {
 public:
  Status set_up(const nlohmann::json&, const config::Config&, dic::Grammar&) override { return {}; }
  Result<std::vector<ResultNode>> rewrite(const input_text::InputBuffer&, std::vector<ResultNode> path,
                                          const Lattice&, const dic::LexiconSet&) const override {
    if (path.size() > 1) path.resize(1);
    return path;
  }
};

struct Parts {
  std::shared_ptr<TestDictionary> dic;
  FakeOov oov;
  JoinAll join;
  std::unique_ptr<WordPartsAnalyzer> analyzer;

  explicit Parts(const std::string& csv) {
    dic = TestDictionary::build(csv);
    AnalysisContext c = dic->context(dic);
    c.oov.push_back(&oov);
    c.path_rewrite.push_back(&join);
    analyzer = std::make_unique<WordPartsAnalyzer>(c);
  }
  std::vector<uint32_t> of(const std::string& headword) {
    std::vector<uint32_t> ids{42};
    Status status = analyzer->analyze(headword, ids);
    EXPECT_TRUE(status) << status.error().display();
    return ids;
  }
};

TEST(WordPartsTest, TheWordAndItsHomographsAreNotCandidates) {
  // 東京都 twice (cheap homographs) and 東京 + 都: the parts win though they cost more.
  Parts p(row("東京", 1, 1, 100) + row("都", 1, 1, 100) + row("東京都", 1, 1, -500) + row("東京都", 1, 1, -400));
  const auto ids = entry_ids(*p.dic);
  EXPECT_EQ(p.of("東京都"), (std::vector<uint32_t>{ids[0], ids[1]}));
  // Without its whole-word candidate, 東京 falls apart into unknown characters.
  EXPECT_EQ(p.of("東京"), (std::vector<uint32_t>{Node::oov_word_id(0), Node::oov_word_id(0)}));
}

TEST(WordPartsTest, UnknownWordsSpanningTheWholeHeadwordAreDroppedToo) {
  Parts p(row("東", 1, 1, 100));
  p.oov.make = [](const input_text::InputBuffer& in, size_t i, uint64_t, std::vector<Node>& nodes) {
    // One node to the end of the text and one of a single character.
    const auto n = static_cast<uint16_t>(in.char_count());
    nodes.push_back(Node{Node::oov_word_id(1), static_cast<uint16_t>(i), n, 0, 0, -30000});
    nodes.push_back(Node{Node::oov_word_id(0), static_cast<uint16_t>(i), static_cast<uint16_t>(i + 1), 0, 0, 1000});
    return size_t{2};
  };
  const auto ids = entry_ids(*p.dic);
  // From position 1 on, the long unknown node is allowed: it does not span the whole text.
  EXPECT_EQ(p.of("東京都"), (std::vector<uint32_t>{ids[0], Node::oov_word_id(1)}));
}

TEST(WordPartsTest, NoPathOfTwoPartsGivesNoParts) {
  Parts p(row("東", 1, 1, 100));
  EXPECT_TRUE(p.of("東").empty());
  EXPECT_TRUE(p.of("").empty());
}

}  // namespace
}  // namespace varezuzad::analysis
