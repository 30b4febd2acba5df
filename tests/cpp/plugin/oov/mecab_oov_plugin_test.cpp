/*
 * Checks MeCabOovPlugin, which reads a character definition and unk.def, then at a position
 * proposes unknown-word nodes from the templates of the character's categories, for a grouped run
 * and for each length up to the category's LENGTH. A fixture sets it up from compiled-in resources
 * with user POS allowed. Its provide helper checks that nodes are only appended, and returns just
 * the new ones. The set-up tests call read_character_definition and read_unk_def directly on small
 * texts and check error kinds, messages and zero-based line numbers.
 */
#include "plugin/oov/mecab_oov_plugin.h"

#include <gtest/gtest.h>

#include "plugin/oov/oov_test_support.h"
#include "plugin/plugin_error.h"

namespace varezuzad::plugin {
namespace {

using analysis::Node;
using testing::build_buffer;
using testing::embedded_config;
using testing::grammar_with_matrix;

// Set up with the compiled-in char.def and unk.def; unknown POS are appended to the grammar.
class MeCabOovDefaults : public ::testing::Test {
 protected:
  void SetUp() override {
    // With userPOS set to allow, the POS of the default unk.def are appended to the initially
    // empty grammar instead of being refused.
    ASSERT_TRUE(plugin_.set_up({{"class", "x"}, {"userPOS", "allow"}}, embedded_config(), grammar_));
  }

  // A default node placed first must come back unchanged, with word_id 0, and the returned count
  // must equal the number of nodes appended after it.
  std::vector<Node> provide(std::string_view text, size_t position, uint64_t other_words = 0) {
    build_buffer(buffer_, text);
    std::vector<Node> nodes = {Node{}};  // nodes already present must stay untouched
    auto count = plugin_.provide_oov(buffer_, position, other_words, nodes);
    EXPECT_TRUE(count);
    EXPECT_EQ(nodes.size(), *count + 1);
    EXPECT_EQ(nodes.front().word_id, 0u);
    return std::vector<Node>(nodes.begin() + 1, nodes.end());
  }

  // The node's POS is looked up by the low 16 bits of its word id.
  const dic::PosEntry& pos_of(const Node& node) { return grammar_.pos(static_cast<uint16_t>(node.word_id & 0xFFFF)); }

  // Dimensions large enough that the ids in the default unk.def pass the bound checks of set-up.
  dic::Grammar grammar_ = grammar_with_matrix(6000, 6000);
  MeCabOovPlugin plugin_;
  input_text::InputBuffer buffer_;
};

TEST_F(MeCabOovDefaults, LoneKatakanaAtEndGetsOnlyTheGroupWord) {
  // At position 1 only ア remains, so the group word and every length cover 1 to 2; all six
  // templates give one node each, with costs in template order.
  const auto nodes = provide("漢ア", 1);
  ASSERT_EQ(nodes.size(), 6u);
  const int16_t costs[] = {10980, 14802, 13451, 13759, 14554, 15272};
  for (size_t i = 0; i < nodes.size(); ++i) {
    EXPECT_EQ(nodes[i].begin, 1);
    EXPECT_EQ(nodes[i].end, 2);
    EXPECT_EQ(nodes[i].cost, costs[i]);
    EXPECT_TRUE(nodes[i].is_oov());
  }
  EXPECT_EQ(nodes[0].left_id, 5139);
  EXPECT_EQ(pos_of(nodes[5])[0], "感動詞");
}

TEST_F(MeCabOovDefaults, KanjiRunGetsLengthsOneAndTwoWithoutGroup) {
  // Five KANJI templates, each at length 1 and then at length 2, give ten nodes, none of them
  // spanning all three characters.
  const auto nodes = provide("漢字列", 0);
  ASSERT_EQ(nodes.size(), 10u);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(nodes[i].end, 1);
  for (size_t i = 5; i < 10; ++i) EXPECT_EQ(nodes[i].end, 2);
  EXPECT_EQ(nodes[0].cost, 14657);
  EXPECT_EQ(nodes[4].cost, 19198);
}

TEST_F(MeCabOovDefaults, KanjiAtEndOfTextGetsEachOneCharacterWordOnce) {
  // Only one character is left after position 1, so length 1 is the only length possible and each
  // of the five templates gives one node instead of two.
  const auto nodes = provide("あ漢", 1);
  ASSERT_EQ(nodes.size(), 5u);
  for (const Node& n : nodes) EXPECT_EQ(n.end, 2);
}

TEST_F(MeCabOovDefaults, GroupAndLengthDoNotRepeatTheWholeRun) {
  // HIRAGANA: GROUP 1, LENGTH 2. A run of two gives the group word (length 2) and length 1 only.
  const auto nodes = provide("ひら", 0);
  // Six templates for the group word, then six more at length 1; length 2 would repeat the group
  // word and is skipped.
  ASSERT_EQ(nodes.size(), 12u);
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(nodes[i].end, 2);
  for (size_t i = 6; i < 12; ++i) EXPECT_EQ(nodes[i].end, 1);
}

TEST_F(MeCabOovDefaults, OtherWordsLeaveOnlyInvokedCategories) {
  // A non-zero mask says another word begins at the position, so categories with INVOKE 0 propose
  // nothing.
  EXPECT_TRUE(provide("漢字", 0, 0b10).empty());     // KANJI: INVOKE 0
  EXPECT_TRUE(provide("ひら", 0, 1).empty());        // HIRAGANA: INVOKE 0
  EXPECT_EQ(provide("カナ", 0, 1).size(), 12u);      // KATAKANA: INVOKE 1
  EXPECT_EQ(provide("abc", 0, 1ull << 63).size(), 5u);  // ALPHA group
}

TEST_F(MeCabOovDefaults, KanjiNumeralGetsKanjiNodesBeforeKanjiNumericNodes) {
  // 一 falls under two categories; the five KANJI nodes come before the single kanji numeral node.
  const auto nodes = provide("一", 0);
  ASSERT_EQ(nodes.size(), 6u);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(pos_of(nodes[i])[1], i < 2 ? "普通名詞" : "固有名詞");
  EXPECT_EQ(nodes[5].cost, 14170);
  EXPECT_EQ(pos_of(nodes[5])[1], "数詞");
}

TEST_F(MeCabOovDefaults, MaxGroupLengthLeavesLongRunsToShorterWords) {
  // The fixture's plugin is set up a second time with the limit added, which replaces its earlier
  // settings.
  ASSERT_TRUE(plugin_.set_up({{"userPOS", "allow"}, {"maxGroupLength", 3}}, embedded_config(), grammar_));
  EXPECT_EQ(plugin_.group_limit(), 3u);
  // Up to the limit the run is grouped as before.
  for (const Node& n : provide("abc", 0)) EXPECT_EQ(n.end, 3);
  // Three characters is within the limit, so six templates are each used for the group word,
  // length 1 and length 2, giving 18 nodes.
  EXPECT_EQ(provide("カナカ", 0).size(), 6u * 3);  // group, then lengths 1 and 2
  // KATAKANA (LENGTH 2) over four characters: lengths 1 and 2 only.
  const auto kana = provide("カナカナ", 0);
  ASSERT_EQ(kana.size(), 12u);
  for (size_t i = 0; i < 12; ++i) EXPECT_EQ(kana[i].end, i < 6 ? 1 : 2);
  // ALPHA (LENGTH 0): one-character words, unless another word begins there.
  const auto alpha = provide("abcd", 0);
  ASSERT_EQ(alpha.size(), 5u);
  for (const Node& n : alpha) EXPECT_EQ(n.end, 1);
  EXPECT_TRUE(provide("abcd", 0, 1).empty());
}

TEST_F(MeCabOovDefaults, AllowAppendsMissingPosOnce) {
  // Distinct POS of the default unk.def, each appended once in first-use order.
  EXPECT_EQ(grammar_.pos_count(), 9u);
  EXPECT_EQ(grammar_.pos(0)[0], "補助記号");
}

// A minimal definition with only DEFAULT and KANJI, so any other category named in an unk.def is
// undefined.
constexpr const char* kCharDef = "DEFAULT 0 1 0\nKANJI 0 0 2\n";
constexpr const char* kPos = "名詞,*,*,*,*,*";

// Returns the total number of templates over all categories, or the first error from either
// reader. The grammar is handed to grammar_out only when both reads succeed.
Result<size_t> set_up_with(const std::string& char_def, const std::string& unk_def,
                           const char* mode = "forbid", dic::Grammar* grammar_out = nullptr) {
  // Not square: rows of 12 costs (right ids 0..11), 10 rows (left ids 0..9).
  dic::Grammar grammar = grammar_with_matrix(12, 10, {{"名詞", "*", "*", "*", "*", "*"}});
  MeCabOovPlugin plugin;
  VZ_RETURN_IF_ERROR(plugin.read_character_definition(char_def));
  // The mode string chooses between appending unknown POS and refusing them.
  VZ_RETURN_IF_ERROR(plugin.read_unk_def(unk_def, grammar, mode == std::string("allow") ? UserPosMode::Allow
                                                                                          : UserPosMode::Forbid));
  if (grammar_out) *grammar_out = std::move(grammar);
  size_t templates = 0;
  for (const auto& c : plugin.categories()) templates += c.templates.size();
  return templates;
}

TEST(MeCabOovSetUp, CharacterDefinitionErrors) {
  struct Case {
    std::string char_def;
    std::string display;
  };
  // Line numbers count from 0, comment lines included. The cases are three fields, an undefined
  // type, a repeated type, and a negative or overflowing LENGTH.
  const Case cases[] = {
      {"# c\nDEFAULT 0 1\n", "Invalid character category definition: Invalid format at line 1"},
      {"DEFAULT 0 1 0\n0x0030 NUMERIC\nKANA 0 1 0\n", "Invalid character category definition: Invalid type KANA at line 2"},
      {"KANJI 0 0 2\nKANJI 1 1 0\n", "Invalid character category definition: Multiple definition for type KANJI at line 1"},
      {"KANJI 0 0 -2\n", "Parse Int Error"},
      {"KANJI 0 0 4294967296\n", "Parse Int Error"},
  };
  for (const Case& c : cases) {
    auto result = set_up_with(c.char_def, "");
    ASSERT_FALSE(result) << c.char_def;
    EXPECT_EQ(result.error().display(), c.display);
  }
  // "+" prefix, trailing comment fields and INVOKE/GROUP other than "1" are accepted.
  MeCabOovPlugin plugin;
  // INVOKE and GROUP count as set only for "1", so "2" and "true" turn them off; "+3" parses to 3
  // and the trailing comment is ignored.
  ASSERT_TRUE(plugin.read_character_definition("KANJI 2 true +3 # comment\n"));
  ASSERT_EQ(plugin.categories().size(), 1u);
  EXPECT_FALSE(plugin.categories()[0].invoke);
  EXPECT_FALSE(plugin.categories()[0].group);
  EXPECT_EQ(plugin.categories()[0].length, 3u);
}

TEST(MeCabOovSetUp, UnkDefErrors) {
  struct Case {
    std::string unk_def;
    ErrorKind kind;
    std::string message;  // text() of the root error
    int64_t line;
  };
  const std::string pos = kPos;
  // The cases are too few columns, a category absent from the character definition, a cost beyond
  // the 16-bit range, a non-numeric id, a POS that user mode forbids, and left or right ids at or
  // below the matrix bounds of 10 and 12.
  const Case cases[] = {
      {"KANJI,1,1,100,名詞,*,*,*,*\n", ErrorKind::PluginError, "Invalid number of columns (KANJI,1,1,100,名詞,*,*,*,*)", 0},
      {"\nKANA,1,1,100," + pos + "\n", ErrorKind::InvalidCharacterCategoryType, "KANA", -1},
      {"KANJI,1,1,1," + pos + "\nSPACE,1,1,100," + pos + "\n", ErrorKind::PluginError,
       "SPACE is undefined in char definition", 1},
      {"KANJI,1,1,32768," + pos + "\n", ErrorKind::ParseIntError, "", -1},
      {"KANJI,1,x,1," + pos + "\n", ErrorKind::ParseIntError, "", -1},
      {"KANJI,1,1,1,動詞,*,*,*,*,*\n", ErrorKind::InvalidPartOfSpeech,
       "POS 動詞,*,*,*,*,* was not in the dictionary, user-defined POS are forbidden", -1},
      {"KANJI,10,1,1," + pos + "\n", ErrorKind::PluginError, "max grammar left_id is 10, was 10", 0},
      {"KANJI,-1,1,1," + pos + "\n", ErrorKind::PluginError, "max grammar left_id is 10, was -1", 0},
      {"KANJI,1,12,1," + pos + "\n", ErrorKind::PluginError, "max grammar right_id is 12, was 12", 0},
  };
  for (const Case& c : cases) {
    auto result = set_up_with(kCharDef, c.unk_def);
    ASSERT_FALSE(result) << c.unk_def;
    EXPECT_EQ(result.error().kind(), c.kind) << c.unk_def;
    EXPECT_EQ(result.error().text(), c.message);
    // Line numbers are only attached to errors raised by the plugin itself, so only those cases
    // check them.
    if (c.kind == ErrorKind::PluginError) {
      EXPECT_EQ(result.error().subkind(), static_cast<int>(PluginErrorKind::InvalidDataFormatWithLine));
      EXPECT_EQ(result.error().number(), c.line);
    }
  }
  // Accepted: a "+" sign on an id, right id 11 (below 12), a negative cost, an extra column and a
  // "#" comment line. This gives two templates.
  EXPECT_EQ(set_up_with(kCharDef, "KANJI,+9,11,-5," + pos + ",extra\n#c\nKANJI,0,0,0," + pos + "\n"), 2u);
}

TEST(MeCabOovSetUp, AllowedUserPosGetsTheNextId) {
  dic::Grammar grammar;
  // The second identical line finds the POS that the first appended, so the grammar grows from one
  // entry to two, not three.
  ASSERT_EQ(set_up_with(kCharDef, "KANJI,1,1,1,動詞,一般,*,*,*,*\nKANJI,1,1,1,動詞,一般,*,*,*,*\n", "allow", &grammar),
            2u);
  ASSERT_EQ(grammar.pos_count(), 2u);
  EXPECT_EQ(grammar.pos(1)[0], "動詞");
}

TEST(MeCabOovSetUp, SettingsAndResourceFailures) {
  dic::Grammar grammar = grammar_with_matrix(6000, 6000);
  MeCabOovPlugin plugin;
  // One plugin is reused across the failing set_ups; each call is judged on its own settings.
  auto bad_mode = plugin.set_up({{"userPOS", "sometimes"}}, embedded_config(), grammar);
  ASSERT_FALSE(bad_mode);
  EXPECT_EQ(bad_mode.error().subkind(), static_cast<int>(PluginErrorKind::SettingsDecode));
  EXPECT_EQ(bad_mode.error().text(), "unknown variant `sometimes`, expected `forbid` or `allow` for `userPOS` in `PluginSettings`");

  auto missing = plugin.set_up({{"unkDef", "no-such-unk.def"}}, embedded_config(), grammar);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), ErrorKind::ConfigError);

  // Default mode forbids: the default unk.def POS are not in an empty grammar.
  auto forbidden = plugin.set_up({{"class", "x"}}, embedded_config(), grammar);
  ASSERT_FALSE(forbidden);
  EXPECT_EQ(forbidden.error().kind(), ErrorKind::InvalidPartOfSpeech);

  // A byte that is not valid UTF-8 in the POS field is reported as an I/O error.
  auto invalid_utf8 = set_up_with(kCharDef, "KANJI,1,1,1,\xff,*,*,*,*,*\n");
  ASSERT_FALSE(invalid_utf8);
  EXPECT_EQ(invalid_utf8.error().kind(), ErrorKind::Io);
}

}  // namespace
}  // namespace varezuzad::plugin
