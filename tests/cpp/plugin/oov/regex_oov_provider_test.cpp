/*
 * Checks RegexOovProvider, which matches a configured regex anchored at a position and proposes a
 * single OOV node with the configured ids, cost and POS. The Provider helper sets the plugin up on
 * a two-POS grammar and reports a proposal as "begin-end". The tests cover strict and relaxed
 * boundaries, maxLength, the mask of words already starting there, long words checked against
 * nodes already present, backtracking syntax, debug errors for matches away from the position, and
 * set-up failures.
 */
#include "plugin/oov/regex_oov_provider.h"

#include <gtest/gtest.h>

#include "plugin/oov/oov_test_support.h"
#include "plugin/plugin_error.h"

namespace varezuzad::plugin {
namespace {

using analysis::Node;
using nlohmann::json;
using testing::build_buffer;
using testing::embedded_config;
using testing::grammar_with_matrix;

// Matches the second POS of small_grammar, so it resolves to index 1 without adding an entry.
const std::vector<std::string> kPos = {"名詞", "固有名詞", "*", "*", "*", "*"};

// Keys in extra replace or add to the defaults.
json settings(const std::string& regex, json extra = json::object()) {
  json out = {{"class", "com.ornvale.nlp.velkari.RegexOovProvider"},
              {"pos", kPos},
              {"leftId", 5},
              {"rightId", 6},
              {"cost", -200},
              {"regex", regex}};
  for (const auto& [key, value] : extra.items()) out[key] = value;
  return out;
}

dic::Grammar small_grammar() { return grammar_with_matrix(10, 10, {{"名詞", "一般", "*", "*", "*", "*"}, {kPos[0], kPos[1], "*", "*", "*", "*"}}); }

// Runs one provider call; returns "" when nothing was proposed, else "begin-end".
struct Provider {
  dic::Grammar grammar = small_grammar();
  RegexOovProvider plugin;
  input_text::InputBuffer buffer;

  explicit Provider(const json& s) {
    const Status status = plugin.set_up(s, embedded_config(), grammar);
    // A failed set-up is recorded but the object is kept, so the test goes on.
    EXPECT_TRUE(status) << status.error().display();
  }
  // More than one node from a single call fails an expectation.
  std::string at(std::string_view text, size_t position, uint64_t other_words = 0) {
    build_buffer(buffer, text);
    std::vector<Node> nodes;
    const Result<size_t> count = plugin.provide_oov(buffer, position, other_words, nodes);
    EXPECT_TRUE(count) << count.error().display();
    if (!count || *count == 0) return "";
    EXPECT_EQ(*count, 1u);
    EXPECT_EQ(nodes.size(), 1u);
    return std::to_string(nodes[0].begin) + "-" + std::to_string(nodes[0].end);
  }
};

TEST(RegexOovProviderTest, ProposesTheMatchAtThePosition) {
  Provider strict(settings("[0-9]+"));
  // The configured pattern is stored with ^ in front, so it can only match starting at the
  // position given.
  EXPECT_EQ(strict.plugin.pattern(), "^[0-9]+");
  Provider relaxed(settings("[0-9]+", {{"boundaries", "relaxed"}}));
  Provider short_window(settings("[0-9]+", {{"boundaries", "relaxed"}, {"maxLength", 2}}));
  struct Case {
    Provider& provider;
    const char* text;
    size_t position;
    uint64_t other_words;
    const char* expected;
  };
  // A mask bit k marks a word of k+1 characters: 0b100 is a three-character word, the same length
  // as 123, so nothing is proposed. With relaxed boundaries the match may start inside a run.
  // maxLength 2 limits the text the pattern sees to 12.
  const Case cases[] = {
      {strict, "abc123", 3, 0, "3-6"},        // 123 starts a new category run
      {strict, "abc123", 4, 0, ""},           // inside the run of digits
      {relaxed, "abc123", 4, 0, "4-6"},
      {strict, "abc123", 0, 0, ""},           // no match here
      {short_window, "abc123", 3, 0, "3-5"},  // the pattern sees two characters only
      {strict, "abc123", 3, 0b100, ""},       // a word of three characters already begins here
      {strict, "abc123", 3, 0b011, "3-6"},    // shorter words do not matter
      {strict, "１２x", 0, 0, ""},            // [0-9] is ASCII only
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.provider.at(c.text, c.position, c.other_words), c.expected)
        << c.text << " @" << c.position << " mask " << c.other_words;
  }
}

TEST(RegexOovProviderTest, NodeCarriesTheConfiguredIdsCostAndPos) {
  Provider p(settings("^[A-Z]{2}-[0-9]{3}"));
  build_buffer(p.buffer, "品番AB-123です");
  std::vector<Node> nodes = {Node{1, 2, 3, 0, 0, 0}};  // present nodes are kept
  // Positions count characters: 品番 puts the match at 2, and AB-123 is six characters, so it ends
  // at 8. The mask's one-character word does not block it.
  ASSERT_EQ(p.plugin.provide_oov(p.buffer, 2, 0b1, nodes).value(), 1u);
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[0].word_id, 1u);
  // The new node's word id is made from POS index 1.
  EXPECT_EQ(nodes[1].word_id, Node::oov_word_id(1));
  EXPECT_EQ(nodes[1].begin, 2);
  EXPECT_EQ(nodes[1].end, 8);
  EXPECT_EQ(nodes[1].left_id, 5);
  EXPECT_EQ(nodes[1].right_id, 6);
  EXPECT_EQ(nodes[1].cost, -200);
}

TEST(RegexOovProviderTest, BacktrackingSyntax) {
  // Back-reference, look-ahead and Unicode properties.
  Provider backref(settings("(\\p{L})\\1+", {{"boundaries", "relaxed"}}));
  EXPECT_EQ(backref.at("ああい", 0), "0-2");
  EXPECT_EQ(backref.at("あいい", 0), "");
  Provider lookahead(settings("[a-z]+(?=[0-9])", {{"boundaries", "relaxed"}}));
  EXPECT_EQ(lookahead.at("abc1", 0), "0-3");
  EXPECT_EQ(lookahead.at("abc!", 0), "");
  // A pattern that can match nothing proposes nothing where it does.
  Provider empty(settings("[0-9]*", {{"boundaries", "relaxed"}}));
  EXPECT_EQ(empty.at("abc", 0), "");
  EXPECT_EQ(empty.at("1bc", 0), "0-1");
}

TEST(RegexOovProviderTest, LongMatchesAreCheckedAgainstTheNodesPresent) {
  Provider p(settings(".+", {{"maxLength", 100}}));
  const std::string text(70, 'x');
  build_buffer(p.buffer, text);
  // The top bit stands for long words; for those the existing nodes are compared, so a node ending
  // at 65 does not block a 70-character match, but one ending at 70 does.
  const uint64_t long_word = uint64_t{1} << 63;
  std::vector<Node> nodes = {Node{1, 0, 65, 0, 0, 0}};
  EXPECT_EQ(p.plugin.provide_oov(p.buffer, 0, long_word, nodes).value(), 1u);  // 65 is not 70
  EXPECT_EQ(nodes.back().end, 70);
  nodes = {Node{1, 0, 70, 0, 0, 0}};
  EXPECT_EQ(p.plugin.provide_oov(p.buffer, 0, long_word, nodes).value(), 0u);
  EXPECT_EQ(nodes.size(), 1u);
}

TEST(RegexOovProviderTest, MatchAwayFromThePosition) {
  // Only the first alternative is anchored by the added ^, so [0-9]+ can still match at 2. Without
  // debug that match is dropped silently; with debug it becomes an error and no node is added.
  Provider quiet(settings("a|[0-9]+", {{"boundaries", "relaxed"}}));
  EXPECT_EQ(quiet.at("xx12", 0), "");
  Provider debug(settings("a|[0-9]+", {{"boundaries", "relaxed"}, {"debug", true}}));
  build_buffer(debug.buffer, "xx12");
  std::vector<Node> nodes;
  const Result<size_t> result = debug.plugin.provide_oov(debug.buffer, 0, 0, nodes);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().display(),
            "Invalid data format: in input xx12 regex ^a|[0-9]+ matched non-starting text in non-starting position: "
            "12 at line 2");
  EXPECT_TRUE(nodes.empty());
}

TEST(RegexOovProviderTest, SetUpFailures) {
  struct Case {
    json settings;
    ErrorKind kind;
    const char* display_prefix;
  };
  json no_regex = settings("x");
  no_regex.erase("regex");
  // Malformed or mistyped settings are plugin errors and match any prefix. Out-of-range ids or
  // cost are invalid data, and a POS not in the grammar is refused because user POS are forbidden
  // by default.
  const Case cases[] = {
      {settings("(unbalanced"), ErrorKind::PluginError, ""},
      {no_regex, ErrorKind::PluginError, ""},
      {settings("x", {{"boundaries", "loose"}}), ErrorKind::PluginError, ""},
      {settings("x", {{"userPOS", "maybe"}}), ErrorKind::PluginError, ""},
      {settings("x", {{"maxLength", -1}}), ErrorKind::PluginError, ""},
      {settings("x", {{"debug", 1}}), ErrorKind::PluginError, ""},
      {settings("x", {{"leftId", -1}}), ErrorKind::InvalidDataFormat,
       "Invalid data format: leftId was negative (-1), it must be positive at line 0"},
      {settings("x", {{"rightId", 10}}), ErrorKind::InvalidDataFormat,
       "Invalid data format: max grammar rightId is 10 at line 10"},
      {settings("x", {{"cost", 32768}}), ErrorKind::InvalidDataFormat,
       "Invalid data format: cost (32768) was higher than highest acceptable value (32767) at line 0"},
      {settings("x", {{"pos", {"名詞", "新しい", "*", "*", "*", "*"}}}), ErrorKind::InvalidPartOfSpeech,
       "Invalid part of speech: POS 名詞,新しい,*,*,*,* was not in the dictionary, user-defined POS are forbidden"},
  };
  for (const Case& c : cases) {
    dic::Grammar grammar = small_grammar();
    RegexOovProvider plugin;
    const Status status = plugin.set_up(c.settings, embedded_config(), grammar);
    ASSERT_FALSE(status) << c.settings.dump();
    EXPECT_EQ(status.error().kind(), c.kind) << c.settings.dump();
    EXPECT_TRUE(status.error().display().starts_with(c.display_prefix)) << status.error().display();
  }

  dic::Grammar grammar = small_grammar();
  RegexOovProvider plugin;
  // A regex that does not compile is reported as invalid data, and the message quotes the anchored
  // pattern.
  const Status invalid = plugin.set_up(settings("(unbalanced"), embedded_config(), grammar);
  ASSERT_FALSE(invalid);
  EXPECT_EQ(invalid.error().subkind(), static_cast<int>(PluginErrorKind::InvalidDataFormat));
  EXPECT_TRUE(invalid.error().text().starts_with("regex ^(unbalanced is invalid: ")) << invalid.error().text();

  const Status missing = plugin.set_up(no_regex, embedded_config(), grammar);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text(), "missing field `regex` in `RegexProviderConfig`");
}

TEST(RegexOovProviderTest, AllowedUserPosIsAppended) {
  dic::Grammar grammar = small_grammar();
  RegexOovProvider plugin;
  // The two POS already present take indices 0 and 1, so the allowed new POS is appended at index
  // 2.
  ASSERT_TRUE(plugin.set_up(settings("x", {{"pos", {"記号", "コード", "*", "*", "*", "*"}}, {"userPOS", "allow"}}),
                            embedded_config(), grammar));
  EXPECT_EQ(plugin.pos_id(), 2);
  EXPECT_EQ(grammar.pos(2)[1], "コード");
}

}  // namespace
}  // namespace varezuzad::plugin
