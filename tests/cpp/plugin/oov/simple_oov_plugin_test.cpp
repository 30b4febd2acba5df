/*
 * Tests the simple OOV plugin, which is set up from JSON settings against a small grammar and then
 * appends unknown-word nodes with a fixed left id, right id and cost. Each test builds a fresh
 * grammar, because set_up can add a part of speech to it. The cases cover how far a node runs,
 * which settings set_up refuses and with what message, and how the userPOS setting decides whether
 * an unknown POS is rejected or added.
 */
#include "plugin/oov/simple_oov_plugin.h"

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

// Parameters are json rather than int so that cases can pass a string or a value outside 16 bits.
json settings(json left_id = 7, json cost = 100) {
  return {{"class", "com.ornvale.nlp.velkari.SimpleOovPlugin"},
          {"oovPOS", {"補助記号", "一般", "*", "*", "*", "*"}},
          {"leftId", left_id},
          {"rightId", 8},
          {"cost", cost}};
}

// Not square: rows of 12 costs (right ids 0..11), 10 rows (left ids 0..9).
json with_right_id(int right_id) {
  json s = settings();
  s["rightId"] = right_id;
  return s;
}

// The grammar holds only the POS that settings() names, so set_up finds it without userPOS being
// set.
dic::Grammar small_grammar() { return grammar_with_matrix(12, 10, {{"補助記号", "一般", "*", "*", "*", "*"}}); }

TEST(SimpleOovPlugin, NodeRunsToTheNextPositionWhereAWordMayBegin) {
  dic::Grammar grammar = small_grammar();
  SimpleOovPlugin plugin;
  ASSERT_TRUE(plugin.set_up(settings(), embedded_config(), grammar));
  input_text::InputBuffer buffer;
  build_buffer(buffer, "abc、");  // no word begins inside the Latin run

  std::vector<Node> nodes;
  // With a non-zero third argument no node is appended and the call returns 0.
  EXPECT_EQ(plugin.provide_oov(buffer, 0, 0b100, nodes), 0u);
  EXPECT_TRUE(nodes.empty());

  // With zero, the node from 0 stops at 3, where "、" begins, and the call from 3 covers that one
  // character; each call returns how many nodes it appended.
  EXPECT_EQ(plugin.provide_oov(buffer, 0, 0, nodes), 1u);
  EXPECT_EQ(plugin.provide_oov(buffer, 3, 0, nodes), 1u);
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[0].begin, 0);
  EXPECT_EQ(nodes[0].end, 3);
  EXPECT_EQ(nodes[1].begin, 3);
  EXPECT_EQ(nodes[1].end, 4);
  EXPECT_EQ(nodes[0].word_id, Node::oov_word_id(0));
  EXPECT_EQ(nodes[0].left_id, 7);
  EXPECT_EQ(nodes[0].right_id, 8);
  EXPECT_EQ(nodes[0].cost, 100);
}

TEST(SimpleOovPlugin, SetUpChecks) {
  struct Case {
    json settings;
    std::string display;
  };
  json no_cost = settings();
  no_cost.erase("cost");
  // Ids 10 and 12 are the first ones past the grammar's 10 left and 12 right ids, and the costs
  // lie just outside the signed 16-bit range.
  const Case cases[] = {
      {settings(-1), "Invalid data format: leftId was negative (-1), it must be positive at line 0"},
      {settings(10), "Invalid data format: max grammar leftId is 10 at line 10"},
      {with_right_id(12), "Invalid data format: max grammar rightId is 12 at line 12"},
      {settings(7, 32768), "Invalid data format: cost (32768) was higher than highest acceptable value (32767) at line 0"},
      {settings(7, -32769),
       "Invalid data format: cost (-32769) was lower than the lowest acceptable value (-32768) at line 0"},
      {no_cost, "Plugin error: missing field `cost` in `PluginSettings`"},
      {settings("7"), "Plugin error: invalid type: string \"7\", expected i64 for `leftId` in `PluginSettings`"},
  };
  for (const Case& c : cases) {
    dic::Grammar grammar = small_grammar();
    SimpleOovPlugin plugin;
    auto status = plugin.set_up(c.settings, embedded_config(), grammar);
    ASSERT_FALSE(status) << c.settings.dump();
    EXPECT_EQ(status.error().display(), c.display);
  }
  dic::Grammar grammar = small_grammar();
  SimpleOovPlugin plugin;
  // text() gives the message without the "Plugin error: " prefix that display() adds.
  auto missing = plugin.set_up(no_cost, embedded_config(), grammar);
  EXPECT_EQ(missing.error().text(), "missing field `cost` in `PluginSettings`");

  // The same plugin is reused after a failed set_up. Left id 9, cost -32768 and right id 11 are
  // the largest or smallest values accepted.
  ASSERT_TRUE(plugin.set_up(settings(9, -32768), embedded_config(), grammar));
  EXPECT_EQ(plugin.cost(), -32768);
  ASSERT_TRUE(plugin.set_up(with_right_id(11), embedded_config(), grammar));
}

TEST(SimpleOovPlugin, PartOfSpeechModes) {
  json other = settings();
  other["oovPOS"] = {"名詞", "*", "*", "*", "*", "*"};
  dic::Grammar grammar = small_grammar();
  SimpleOovPlugin plugin;
  auto forbidden = plugin.set_up(other, embedded_config(), grammar);
  ASSERT_FALSE(forbidden);
  EXPECT_EQ(forbidden.error().display(),
            "Invalid part of speech: POS 名詞,*,*,*,*,* was not in the dictionary, user-defined POS are forbidden");

  // With "allow", the unknown POS is appended to the grammar and gets id 1, after its single
  // existing entry.
  other["userPOS"] = "allow";
  ASSERT_TRUE(plugin.set_up(other, embedded_config(), grammar));
  EXPECT_EQ(plugin.pos_id(), 1);
  EXPECT_EQ(grammar.pos_count(), 2u);

  // A POS with fewer than six fields fails even when user POS are allowed.
  other["oovPOS"] = {"名詞", "*"};
  auto short_pos = plugin.set_up(other, embedded_config(), grammar);
  ASSERT_FALSE(short_pos);
  EXPECT_EQ(short_pos.error().display(), "Invalid part of speech: 名詞,*");
}

}  // namespace
}  // namespace varezuzad::plugin
