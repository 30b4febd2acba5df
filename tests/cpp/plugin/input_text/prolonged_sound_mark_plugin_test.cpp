#include "plugin/input_text/prolonged_sound_mark_plugin.h"

#include <gtest/gtest.h>

#include "config/config.h"
#include "plugin/plugin_error.h"

namespace varezuzad::plugin {
namespace {

using input_text::InputBuffer;

const nlohmann::json kDefaultSettings = {{"class", "com.ornvale.nlp.velkari.ProlongedSoundMarkPlugin"},
                                         {"prolongedSoundMarks", {"ー", "-", "⁓", "〜", "〰"}},
                                         {"replacementSymbol", "ー"}};

ProlongedSoundMarkPlugin configured(const nlohmann::json& settings) {
  ProlongedSoundMarkPlugin plugin;
  const Status status = plugin.configure(settings);
  EXPECT_TRUE(status) << status.error().display();
  return plugin;
}

struct Rewritten {
  std::string text;
  size_t edits;
  std::vector<uint32_t> m2o;
};

Rewritten rewrite(const InputTextPlugin& plugin, std::string_view text) {
  InputBuffer buffer;
  buffer.push_str(text);
  EXPECT_TRUE(buffer.start_build());
  input_text::EditList edits;
  EXPECT_TRUE(plugin.rewrite_impl(buffer, edits));
  const size_t count = edits.size();
  EXPECT_TRUE(plugin.rewrite(buffer));
  return {std::string(buffer.current()), count, {buffer.m2o().begin(), buffer.m2o().end()}};
}

TEST(ProlongedSoundMarkPluginTest, CollapsesRunsOfMarks) {
  const ProlongedSoundMarkPlugin plugin = configured(kDefaultSettings);
  struct Case {
    const char* given;
    const char* expected;
    size_t edits;
  };
  const Case cases[] = {
      {"すごーーーい", "すごーい", 1},
      {"ーーー", "ー", 1},
      {"〜〜", "ー", 1},
      {"ー〜-", "ー", 1},  // three different marks make one run
      {"--", "ー", 1},
      {"ーー", "ー", 1},  // replaced even when it is nothing but the symbol
      {"〜", "〜", 0},    // a single mark stays, whatever it is
      {"-", "-", 0},
      {"a-b", "a-b", 0},
      {"ーーaーー", "ーaー", 2},
      {"ー⁓〰ー〜-x", "ーx", 1},
      {"漢字", "漢字", 0},
      {"", "", 0},
  };
  for (const Case& c : cases) {
    const Rewritten out = rewrite(plugin, c.given);
    EXPECT_EQ(out.text, c.expected) << c.given;
    EXPECT_EQ(out.edits, c.edits) << c.given;
  }
}

TEST(ProlongedSoundMarkPluginTest, ReplacementMapsBackToTheWholeRun) {
  const Rewritten out = rewrite(configured(kDefaultSettings), "あーーい");
  // あ (0..3), the symbol's first byte at the run start, its other bytes at the run end (9),
  // い at 9.
  EXPECT_EQ(out.m2o, (std::vector<uint32_t>{0, 1, 2, 3, 9, 9, 9, 10, 11, 12}));
}

TEST(ProlongedSoundMarkPluginTest, ConfiguredMarksAndSymbol) {
  // Characters that mean something inside a character class are marks like any other.
  const ProlongedSoundMarkPlugin plugin =
      configured({{"prolongedSoundMarks", {"^", "]", "\\", "[", "-", "~", "ー"}}, {"replacementSymbol", "<長音>"}});
  struct Case {
    const char* given;
    const char* expected;
  };
  const Case cases[] = {
      {"a^^b", "a<長音>b"}, {"]]", "<長音>"}, {"\\\\", "<長音>"}, {"[[", "<長音>"}, {"-~ー", "<長音>"},
      {"ab", "ab"},         {"^", "^"},       {"〜〜", "〜〜"},   // not configured
  };
  for (const Case& c : cases) EXPECT_EQ(rewrite(plugin, c.given).text, c.expected) << c.given;

  // The symbol defaults to ー; duplicates collapse.
  EXPECT_EQ(rewrite(configured({{"prolongedSoundMarks", {"~", "~"}}}), "x~~").text, "xー");
}

TEST(ProlongedSoundMarkPluginTest, SettingsErrors) {
  const nlohmann::json cases[] = {
      nlohmann::json::object(),                                         // marks missing
      {{"prolongedSoundMarks", "ー"}},                                   // not an array
      {{"prolongedSoundMarks", {"ーー"}}},                               // two characters
      {{"prolongedSoundMarks", {""}}},                                   // none
      {{"prolongedSoundMarks", {1}}},                                    // not a string
      {{"prolongedSoundMarks", {"ー"}}, {"replacementSymbol", 1}},       // symbol not a string
  };
  for (const nlohmann::json& settings : cases) {
    ProlongedSoundMarkPlugin plugin;
    const Status status = plugin.configure(settings);
    ASSERT_FALSE(status) << settings.dump();
    EXPECT_EQ(status.error().kind(), ErrorKind::PluginError) << settings.dump();
    EXPECT_EQ(status.error().subkind(), static_cast<int>(PluginErrorKind::SettingsDecode)) << settings.dump();
  }
  // An empty set makes no pattern.
  ProlongedSoundMarkPlugin plugin;
  const Status status = plugin.configure({{"prolongedSoundMarks", nlohmann::json::array()}});
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().subkind(), static_cast<int>(PluginErrorKind::InvalidDataFormat));
  EXPECT_FALSE(status.error().text().empty());
}

}  // namespace
}  // namespace varezuzad::plugin
