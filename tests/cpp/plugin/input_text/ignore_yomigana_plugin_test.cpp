/*
 * Checks the plugin that deletes a bracketed kana reading written straight after a kanji. Each
 * test configures a plugin, either directly with the compiled-in character table or through set_up
 * from a grammar's table, then rewrites text in a fresh InputBuffer and compares the result. The
 * failure test checks only the error kind and subkind that configure returns for bad settings.
 */
#include "plugin/input_text/ignore_yomigana_plugin.h"

#include <gtest/gtest.h>

#include "config/config.h"
#include "config/embedded_resources.h"
#include "dic/grammar.h"
#include "plugin/plugin_error.h"

namespace varezuzad::plugin {
namespace {

using input_text::InputBuffer;

// Parsed once from the compiled-in char.def and shared by every test; the dereference assumes that
// parsing succeeds.
const dic::CharacterCategory& default_categories() {
  static const dic::CharacterCategory table = *dic::CharacterCategory::read_character_definition(
      config::embedded_resource_bytes(*config::embedded_resource_by_name("char.def")));
  return table;
}

// Each argument goes into the JSON as given, so failure cases can pass a bare string, an empty
// array or a negative number in place of a valid value.
nlohmann::json settings(nlohmann::json left, nlohmann::json right, nlohmann::json max_length) {
  return {{"class", "com.ornvale.nlp.velkari.IgnoreYomiganaPlugin"},
          {"leftBrackets", std::move(left)},
          {"rightBrackets", std::move(right)},
          {"maxYomiganaLength", std::move(max_length)}};
}

// ASCII and full-width parentheses are both accepted, and a reading may be at most four kana long.
const nlohmann::json kDefaultSettings = settings({"(", "（"}, {")", "）"}, 4);

// Each call uses a new buffer, so an earlier rewrite leaves nothing behind. A failed build or
// rewrite is reported, but the current buffer text is still returned so the comparison also runs.
std::string rewritten(const InputTextPlugin& plugin, std::string_view text) {
  InputBuffer buffer;
  buffer.push_str(text);
  EXPECT_TRUE(buffer.start_build());
  const Status status = plugin.rewrite(buffer);
  EXPECT_TRUE(status) << status.error().display();
  return std::string(buffer.current());
}

TEST(IgnoreYomiganaPluginTest, RemovesReadingsAfterKanji) {
  IgnoreYomiganaPlugin plugin;
  ASSERT_TRUE(plugin.configure(kDefaultSettings, default_categories()));
  struct Case {
    const char* given;
    const char* expected;
  };
  // Trace for 東京(きょう): きょう is three kana, within the limit of 4, and directly follows kanji, so
  // the brackets and reading are removed.
  const Case cases[] = {
      {"漢字（かんじ）", "漢字"},
      {"漢字（かんじ）を読む", "漢字を読む"},
      {"東京(とうきょう)", "東京(とうきょう)"},  // five kana exceed the maximum of 4
      {"東京(きょう)", "東京"},
      {"字(カナ)", "字"},                        // katakana readings too
      {"あ(い)", "あ(い)"},                      // after a non-kanji
      {"字（じ)", "字"},                         // brackets need not pair up
      {"字(ji)", "字(ji)"},                      // not kana
      {"字()", "字()"},                          // at least one kana
      {"字(じ", "字(じ"},                        // unclosed
      {"字 (じ)", "字 (じ)"},                    // not directly after the kanji
      {"漢(かん)字(じ)", "漢字"},                // two readings
      {"", ""},
  };
  // One configured plugin serves every case, which shows that rewrite leaves the plugin's state
  // unchanged.
  for (const Case& c : cases) EXPECT_EQ(rewritten(plugin, c.given), c.expected) << c.given;
}

TEST(IgnoreYomiganaPluginTest, ReadsKanjiFromTheGrammarsCharacterDefinition) {
  dic::Grammar grammar;
  IgnoreYomiganaPlugin plugin;
  // Without a character definition nothing is KANJI.
  EXPECT_FALSE(plugin.set_up(kDefaultSettings, config::ConfigBuilder::empty().build(), grammar));
  // The same plugin object that just failed is set up again once the grammar has character
  // categories, so a failed set_up does not block a later one.
  grammar.set_character_categories(default_categories());
  ASSERT_TRUE(plugin.set_up(kDefaultSettings, config::ConfigBuilder::empty().build(), grammar));
  EXPECT_EQ(rewritten(plugin, "字(じ)"), "字");
}

TEST(IgnoreYomiganaPluginTest, MaximumLengthAndBracketSetsAreConfigurable) {
  IgnoreYomiganaPlugin plugin;
  // With only square brackets and a limit of 1, one kana is removed, two kana stay, and
  // parentheses are no longer treated as brackets.
  ASSERT_TRUE(plugin.configure(settings({"["}, {"]"}, 1), default_categories()));
  EXPECT_EQ(rewritten(plugin, "字[じ]"), "字");
  EXPECT_EQ(rewritten(plugin, "字[じじ]"), "字[じじ]");
  EXPECT_EQ(rewritten(plugin, "字(じ)"), "字(じ)");
}

TEST(IgnoreYomiganaPluginTest, SetUpFailures) {
  struct Case {
    nlohmann::json settings;
    PluginErrorKind kind;
  };
  // A missing maximum, a negative maximum, a two-character bracket and a bare string in place of
  // an array fail while decoding. Empty bracket lists and a zero maximum decode but are then
  // rejected as invalid data.
  const Case cases[] = {
      {{{"leftBrackets", {"("}}, {"rightBrackets", {")"}}}, PluginErrorKind::SettingsDecode},  // no maximum
      {settings({"("}, {")"}, -1), PluginErrorKind::SettingsDecode},
      {settings({"(("}, {")"}, 4), PluginErrorKind::SettingsDecode},
      {settings("(", {")"}, 4), PluginErrorKind::SettingsDecode},
      {settings(nlohmann::json::array(), {")"}, 4), PluginErrorKind::InvalidDataFormat},
      {settings({"("}, nlohmann::json::array(), 4), PluginErrorKind::InvalidDataFormat},
      {settings({"("}, {")"}, 0), PluginErrorKind::InvalidDataFormat},  // {1,0}
  };
  for (const Case& c : cases) {
    // A fresh plugin for each case, so no case depends on state left by an earlier failure.
    IgnoreYomiganaPlugin plugin;
    const Status status = plugin.configure(c.settings, default_categories());
    ASSERT_FALSE(status) << c.settings.dump();
    EXPECT_EQ(status.error().kind(), ErrorKind::PluginError) << c.settings.dump();
    EXPECT_EQ(status.error().subkind(), static_cast<int>(c.kind)) << c.settings.dump();
  }
}

}  // namespace
}  // namespace varezuzad::plugin
