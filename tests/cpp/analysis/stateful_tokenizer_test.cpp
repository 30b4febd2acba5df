/*
 * Tests StatefulTokenizer's building of a lattice from dictionary words and unknown-word providers
 * and its search for the best path. The cases cover unreached positions, a text with no path,
 * connecting across white space, splitting by mode, path-rewrite plugins with debug dumps, and
 * robustness on arbitrary text. Analysis builds the dictionary from CSV rows and an optional
 * connection matrix and registers one or two FakeOov providers, first ahead of last. run resets,
 * pushes the text and tokenizes; surfaces and left_ids read the top path back.
 */
#include "analysis/stateful_tokenizer.h"

#include <gtest/gtest.h>

#include <sstream>

#include "analysis/analysis_fixture.h"

namespace varezuzad::analysis {
namespace {

using testing::FakeOov;
using testing::row;
using testing::TestDictionary;

// The context keeps the addresses of first and last, so an Analysis must stay where it was built.
// Only providers == 2 registers first; any other count registers last alone.
struct Analysis {
  std::shared_ptr<TestDictionary> dic;
  FakeOov first, last;
  std::unique_ptr<StatefulTokenizer> tok;

  explicit Analysis(const std::string& csv, SplitMode mode = SplitMode::C, int providers = 2,
                    const std::string& matrix = "3 3\n", bool connect_across_spaces = false) {
    dic = TestDictionary::build(csv, matrix);
    AnalysisContext c = dic->context(dic);
    c.connect_across_spaces = connect_across_spaces;
    if (providers == 2) c.oov.push_back(&first);
    c.oov.push_back(&last);
    tok = std::make_unique<StatefulTokenizer>(c, false, mode);
  }
  // The reset comes before pushing text, so nothing from an earlier run, failed or not, carries
  // over.
  Status run(const std::string& text) {
    tok->reset().push_str(text);
    return tok->do_tokenize();
  }
  // Left id of every morpheme, which tells homographs apart.
  std::vector<int> left_ids() const {
    std::vector<int> out;
    for (const ResultNode& r : tok->top_path()) out.push_back(r.node.left_id);
    return out;
  }
  std::vector<std::string> surfaces() const {
    std::vector<std::string> out;
    for (const ResultNode& r : tok->top_path()) {
      // begin and end are character indices; curr_slice_c gives the matching piece of the current
      // text.
      out.emplace_back(tok->input().curr_slice_c(r.node.begin, r.node.end));
    }
    return out;
  }
};

using Strings = std::vector<std::string>;

// For empty text, tokenizing succeeds with a result that holds no nodes, and neither provider is
// asked anything.
TEST(StatefulTokenizerTest, EmptyTextGivesEmptyPathWithoutProviders) {
  Analysis s(row("東京", 1, 1, 10));
  ASSERT_TRUE(s.run(""));
  EXPECT_TRUE(s.tok->has_result());
  EXPECT_TRUE(s.tok->top_path().empty());
  EXPECT_TRUE(s.first.calls.empty());
  EXPECT_TRUE(s.last.calls.empty());
}

// At position 0 the dictionary has 東 with one character and 東京都 with three, giving 0b101, one bit
// per word length. The first provider then adds its two-character node, so the last provider sees
// 0b111 and one more node before its turn.
TEST(StatefulTokenizerTest, ProvidersSeeDictionaryWordsAndEarlierProvidersInTheBitSet) {
  Analysis s(row("東", 1, 1, 10) + row("東京都", 1, 1, 10));
  s.first.make = [](const input_text::InputBuffer& in, size_t i, uint64_t, std::vector<Node>& nodes) {
    const auto end = static_cast<uint16_t>(std::min(i + 2, in.char_count()));
    nodes.push_back(Node{Node::oov_word_id(0), static_cast<uint16_t>(i), end, 0, 0, 9000});
    return size_t{1};
  };
  ASSERT_TRUE(s.run("東京都"));
  EXPECT_EQ(s.surfaces(), (Strings{"東京都"}));
  ASSERT_GE(s.last.calls.size(), 1u);
  EXPECT_EQ(s.first.calls[0].other_words, 0b101u);
  EXPECT_EQ(s.first.calls[0].nodes_before, 2u);
  EXPECT_EQ(s.last.calls[0].other_words, 0b111u);
  EXPECT_EQ(s.last.calls[0].nodes_before, 3u);
  // Position 1 is reached only by the provider's... nothing: 東 ends at 1, so it is visited.
  // Position 2 is reached by the first provider's two-character node.
  std::vector<size_t> positions;
  for (const auto& c : s.last.calls) positions.push_back(c.position);
  // The last provider is asked once at each of positions 0, 1 and 2, since each is reached by a
  // node ending there.
  EXPECT_EQ(positions, (std::vector<size_t>{0, 1, 2}));
}

// The single provider's node runs from position 0 to the end, so positions 1 and 2 are never
// reached. The provider is asked once, 京都, which starts at 1, never enters the lattice, and only
// the provider node ends at 3.
TEST(StatefulTokenizerTest, UnreachedPositionsAreSkipped) {
  // 京都 starts at 1, but with a single three-character provider node nothing ends at 1 or 2.
  Analysis s(row("京都", 1, 1, 10), SplitMode::C, 1);
  s.last.make = [](const input_text::InputBuffer& in, size_t i, uint64_t, std::vector<Node>& nodes) {
    nodes.push_back(Node{Node::oov_word_id(0), static_cast<uint16_t>(i), static_cast<uint16_t>(in.char_count()), 0,
                         0, 100});
    return size_t{1};
  };
  ASSERT_TRUE(s.run("東京都"));
  ASSERT_EQ(s.last.calls.size(), 1u);
  EXPECT_EQ(s.surfaces(), (Strings{"東京都"}));
  EXPECT_EQ(s.tok->lattice().nodes_ending_at(3).size(), 1u);
}

// ab would win with cost -5000, but it ends at character 2 inside the Latin run abc, so it is left
// out and only unknown nodes end there.
TEST(StatefulTokenizerTest, WordEndingInsideLatinRunIsNotAdded) {
  Analysis s(row("ab", 1, 1, -5000) + row("abc", 1, 1, 100));
  ASSERT_TRUE(s.run("abc"));
  EXPECT_EQ(s.surfaces(), (Strings{"abc"}));
  for (const Node& n : s.tok->lattice().nodes_ending_at(2)) EXPECT_TRUE(n.is_oov());
}

// At position 1 the first provider is never asked, and the last one is asked with an empty bit
// set.
TEST(StatefulTokenizerTest, NoOovBowAsksOnlyTheLastProviderWithZero) {
  // U+30A1 (small katakana a) carries NOOOVBOW.
  Analysis s(row("あ", 1, 1, 10));
  ASSERT_TRUE(s.run("あァ"));
  EXPECT_EQ(s.surfaces(), (Strings{"あ", "ァ"}));
  for (const auto& c : s.first.calls) EXPECT_NE(c.position, 1u);
  ASSERT_FALSE(s.last.calls.empty());
  EXPECT_EQ(s.last.calls.back().position, 1u);
  EXPECT_EQ(s.last.calls.back().other_words, 0u);
}

// No word or provider node covers い, so the end cannot be reached. The run fails with
// EosBosDisconnect and no result is kept.
TEST(StatefulTokenizerTest, LastProviderWithNothingFailsWithEosBosDisconnect) {
  Analysis s(row("あ", 1, 1, 10), SplitMode::C, 1);
  s.last.make = [](const input_text::InputBuffer&, size_t, uint64_t, std::vector<Node>&) { return size_t{0}; };
  auto st = s.run("あい");
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().kind(), ErrorKind::EosBosDisconnect);
  EXPECT_FALSE(s.tok->has_result());
  // The state is reusable after a failure.
  ASSERT_TRUE(s.run("あ"));
  EXPECT_EQ(s.surfaces(), (Strings{"あ"}));
}

TEST(StatefulTokenizerTest, ConnectingAcrossSpacesPricesTheWordAfterARunAsIfTheRunWereAbsent) {
  // い as a noun (left id 1) follows あ (right id 1) for free; い as a verb (left id 2) is the
  // cheaper one after the provider's white space (ids 3).
  const std::string csv = row("あ", 1, 1, 0) + row("い", 1, 1, 100, "名詞") + row("い", 2, 2, 100, "動詞");
  // Per the comment above, each line sets a cost of 5000: one for right id 3 before left id 1, one
  // for right id 1 before left id 2.
  const std::string matrix = "4 4\n3 1 5000\n1 2 5000\n";
  struct Case {
    std::string text;
    bool across;
    Strings surfaces;
    std::vector<int> left_ids;
  };
  // Without connectAcrossSpaces, い after a space takes the verb reading with left id 2. With it, い
  // is priced as if it followed あ directly and takes left id 1, however many white-space
  // characters lie between. Leading and trailing spaces leave the other nodes as they are.
  const Case cases[] = {
      {"あい", false, {"あ", "い"}, {1, 1}},
      {"あ い", false, {"あ", " ", "い"}, {1, 3, 2}},
      {"あ い", true, {"あ", " ", "い"}, {1, 3, 1}},
      {"あ \t い", true, {"あ", " ", "\t", " ", "い"}, {1, 3, 3, 3, 1}},
      {" あ い ", true, {" ", "あ", " ", "い", " "}, {3, 1, 3, 1, 3}},
      {"  ", true, {" ", " "}, {3, 3}},
  };
  for (const Case& c : cases) {
    Analysis s(csv, SplitMode::C, 1, matrix, c.across);
    // The only provider makes a one-character node with ids 3 and cost 1000 wherever it is asked,
    // so each white-space character becomes a node of its own.
    s.last.make = [](const input_text::InputBuffer&, size_t i, uint64_t, std::vector<Node>& nodes) {
      nodes.push_back(Node{Node::oov_word_id(0), static_cast<uint16_t>(i), static_cast<uint16_t>(i + 1), 3, 3, 1000});
      return size_t{1};
    };
    ASSERT_TRUE(s.run(c.text)) << c.text;
    EXPECT_EQ(s.surfaces(), c.surfaces) << c.text;
    EXPECT_EQ(s.left_ids(), c.left_ids) << c.text;
  }
}

// In modes A and B, 東京 is split by its list 0/1 into 東 and 京. These are rebuilt with byte offsets
// 0 to 3 and 3 to 6 and cost 32767. 都, whose list names only itself, keeps its node with cost 1.
// Mode C keeps 東京 whole.
TEST(StatefulTokenizerTest, ModeSplittingKeepsOneElementListsWhole) {
  // Entries: 0 東, 1 京, 2 東京 (A = 0/1), 3 都 (A = 3: one element).
  const std::string csv = row("東", 1, 1, 10) + row("京", 1, 1, 10) + row("東京", 1, 1, 1, "名詞", "0/1", "0/1") +
                          row("都", 1, 1, 1, "名詞", "3", "3");
  for (SplitMode mode : {SplitMode::A, SplitMode::B, SplitMode::C}) {
    Analysis s(csv, mode);
    ASSERT_TRUE(s.run("東京都"));
    if (mode == SplitMode::C) {
      EXPECT_EQ(s.surfaces(), (Strings{"東京", "都"}));
      continue;
    }
    EXPECT_EQ(s.surfaces(), (Strings{"東", "京", "都"})) << int(mode);
    const Path& p = s.tok->top_path();
    EXPECT_EQ(p[0].begin_byte, 0);
    EXPECT_EQ(p[0].end_byte, 3);
    EXPECT_EQ(p[1].end_byte, 6);
    EXPECT_EQ(p[1].node.cost, 32767);
    EXPECT_EQ(p[2].node.cost, 1);  // kept, not rebuilt
  }
}

// Joins every pair of the path with concat_nodes.
class JoinAll : public plugin::PathRewritePlugin {
 public:
  Status set_up(const nlohmann::json&, const config::Config&, dic::Grammar&) override { return {}; }
  Result<std::vector<ResultNode>> rewrite(const input_text::InputBuffer&, std::vector<ResultNode> path,
                                          const Lattice&, const dic::LexiconSet& lexicon) const override {
    return concat_nodes(std::move(path), 0, path.size(), std::nullopt, lexicon);
  }
};

// JoinAll turns 東 and 京 into one node from 0 to 2. The dump begins with the input and the lattice,
// lists 東 at 0 to 1 before rewriting, and lists the joined node with cost 32767 after it.
TEST(StatefulTokenizerTest, PathRewriteAndDebugDumps) {
  Analysis s(row("東", 1, 1, 10) + row("京", 1, 1, 10));
  JoinAll join;
  // A context of its own is built here so the rewrite plugin can be added; only the last provider
  // is registered.
  AnalysisContext c = s.dic->context(s.dic);
  c.oov.push_back(&s.last);
  c.path_rewrite.push_back(&join);
  StatefulTokenizer tok(c, true, SplitMode::C);
  std::ostringstream out;
  tok.set_debug_output(&out);
  tok.reset().push_str("東京");
  ASSERT_TRUE(tok.do_tokenize());
  ASSERT_EQ(tok.top_path().size(), 1u);
  const std::string dump = out.str();
  EXPECT_EQ(dump.rfind("=== Input dump:\n東京\n=== Lattice dump:\n", 0), 0u) << dump;
  EXPECT_NE(dump.find("=== Before Rewriting:\n0: 0 1 (0, "), std::string::npos) << dump;
  EXPECT_NE(dump.find("=== After Rewriting:\n0: 0 2 (-1, 0) 0 65535 65535 32767\n===\n"), std::string::npos) << dump;
}

// The node ends at i + 5, past the end of the two-character text, which makes the run fail with
// InvalidRange.
TEST(StatefulTokenizerTest, ProviderNodeOutsideTheTextIsAnError) {
  Analysis s(row("東", 1, 1, 10), SplitMode::C, 1);
  s.last.make = [](const input_text::InputBuffer&, size_t i, uint64_t, std::vector<Node>& nodes) {
    nodes.push_back(Node{Node::oov_word_id(0), static_cast<uint16_t>(i), static_cast<uint16_t>(i + 5), 0, 0, 1});
    return size_t{1};
  };
  auto st = s.run("あい");
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().kind(), ErrorKind::InvalidRange);
}

// Under both settings of connectAcrossSpaces, each text must analyse and its surfaces laid end to
// end must give the text back byte for byte, so no character is lost or repeated. The texts
// include spaces, tabs and newlines, a combining mark, an emoji with a modifier, a lone zero-width
// joiner and mixed scripts. The dictionary also holds entries that contain a space.
TEST(StatefulTokenizerTest, AnyTextAnalysesWithoutCrashing) {
  for (bool across : {false, true}) {
    Analysis s(row("東", 1, 1, 10) + row("東 ", 1, 1, -100) + row(" 東", 1, 1, -100), SplitMode::C, 2, "3 3\n", across);
    const Strings texts = {" ",         "   ",          "a\u0301b", "👍🏻東",   "\u200d", "Ωмир東京abc123",
                           "\xef\xbf\xbf", "ァァァ", " 東 東  東 ", "東\t\n東"};
    for (const std::string& t : texts) {
      ASSERT_TRUE(s.run(t)) << t;
      std::string joined;
      for (const std::string& x : s.surfaces()) joined += x;
      EXPECT_EQ(joined, t);
    }
    // A lone 0xFF byte is not valid UTF-8, so this run must fail.
    auto bad = s.run("\xff");
    EXPECT_FALSE(bad);
  }
}

}  // namespace
}  // namespace varezuzad::analysis
