#include "plugin/path_rewrite/join_katakana_oov_plugin.h"

#include <gtest/gtest.h>

#include "plugin/plugin_error.h"
#include "plugin/path_rewrite/path_rewrite_rig.h"

namespace varezuzad::plugin {
namespace {

using testing::entry;
using testing::Morpheme;
using testing::Rig;

constexpr const char* kNoun = "名詞,普通名詞,一般,*,*,*";

nlohmann::json settings(int min_length) {
  return {{"class", "com.ornvale.nlp.velkari.JoinKatakanaOovPlugin"},
          {"oovPOS", {"名詞", "普通名詞", "一般", "*", "*", "*"}},
          {"minLength", min_length}};
}

// The first row gives POS 0, which the fallback provider's OOV nodes carry.
std::string katakana_lexicon() {
  return entry("東", "名詞,固有名詞,*,*,*,*", 100) + entry("アイウエ", kNoun, 100) + entry("カキクケ", kNoun, 100) +
         entry("アイ", kNoun, 100) + entry("ウエ", kNoun, 100) + entry("カな", kNoun, 100) +
         entry("サシ", kNoun, 100) + entry("ス", kNoun, 100) + entry("サシス", kNoun, 5000);
}

// Surfaces joined by "|", OOV morphemes marked with "*".
std::string rendered(const std::vector<Morpheme>& morphemes) {
  std::string out;
  for (const Morpheme& m : morphemes) out += (out.empty() ? "" : "|") + m.surface + (m.oov ? "*" : "");
  return out;
}

TEST(JoinKatakanaOovPluginTest, JoinsKatakanaRunsAroundOovAndShortWords) {
  Rig rig(katakana_lexicon());
  JoinKatakanaOovPlugin plugin;
  ASSERT_TRUE(rig.use(plugin, settings(3)));
  struct Case {
    const char* text;
    const char* before;  // the best path, for reference
    const char* expected;
  };
  const Case cases[] = {
      // The OOV オ starts the join and takes the long word before it in.
      {"アイウエオ", "アイウエ|オ*", "アイウエオ*"},
      {"オアイウエ東", "オ*|アイウエ|東", "オアイウエ*|東"},
      // Long dictionary words alone never start a join.
      {"アイウエカキクケ", "", "アイウエ|カキクケ"},
      // A run of one node stays.
      {"東ヲ東", "", "東|ヲ*|東"},
      // A word mixing katakana and hiragana is no katakana node and ends the run.
      {"カなオ", "", "カな|オ*"},
      // Leading small vowels (NOOOVBOW) are left out of the run.
      {"ァオヲ東", "ァ*|オ*|ヲ*|東", "ァ*|オヲ*|東"},
      // Two short words (below minLength) are joined.
      {"アイウエ東ウエアイ", "", "アイウエ|東|ウエアイ*"},
      // Two runs in one text.
      {"ヲヲ東ヲヲ", "", "ヲヲ*|東|ヲヲ*"},
      // A lattice word spanning exactly the run is taken instead of a new OOV node.
      {"サシス", "サシ|ス", "サシス"},
  };
  for (const Case& c : cases) EXPECT_EQ(rendered(rig.run(c.text)), c.expected) << c.text;
}

TEST(JoinKatakanaOovPluginTest, MinLengthDecidesWhichDictionaryWordsStartAJoin) {
  struct Case {
    int min_length;
    const char* expected;
  };
  const Case cases[] = {
      {3, "アイウエ|東|ウエアイ*"},  // ウエ and アイ (2 characters) are short
      {2, "アイウエ|東|ウエ|アイ"},
      {5, "アイウエ|東|ウエアイ*"},  // アイウエ is short now, but has no katakana neighbour
      {0, "アイウエ|東|ウエ|アイ"},
  };
  for (const Case& c : cases) {
    Rig rig(katakana_lexicon());
    JoinKatakanaOovPlugin plugin;
    ASSERT_TRUE(rig.use(plugin, settings(c.min_length)));
    EXPECT_EQ(rendered(rig.run("アイウエ東ウエアイ")), c.expected) << c.min_length;
  }
}

TEST(JoinKatakanaOovPluginTest, JoinedOovNodeHasTheConfiguredPos) {
  Rig rig(katakana_lexicon());
  JoinKatakanaOovPlugin plugin;
  ASSERT_TRUE(rig.use(plugin, settings(3)));
  const std::vector<Morpheme> out = rig.run("アイウエオ");
  ASSERT_EQ(out.size(), 1u);
  EXPECT_TRUE(out[0].oov);
  EXPECT_EQ(out[0].normalized, "アイウエオ");
  EXPECT_EQ(rig.grammar().pos(plugin.pos_id()), (dic::PosEntry{"名詞", "普通名詞", "一般", "*", "*", "*"}));
}

TEST(JoinKatakanaOovPluginTest, SetUpFailures) {
  struct Case {
    nlohmann::json settings;
    ErrorKind kind;
    const char* display;  // for InvalidPartOfSpeech
  };
  const Case cases[] = {
      {{{"oovPOS", {"名詞", "普通名詞", "一般", "*", "*", "*"}}}, ErrorKind::PluginError, ""},  // no minLength
      {{{"oovPOS", {"名詞", "普通名詞", "一般", "*", "*", "*"}}, {"minLength", -1}}, ErrorKind::PluginError, ""},
      {{{"oovPOS", "名詞"}, {"minLength", 3}}, ErrorKind::PluginError, ""},
      {{{"oovPOS", {"名詞", "普通名詞"}}, {"minLength", 3}},
       ErrorKind::InvalidPartOfSpeech,
       "Invalid part of speech: [\"名詞\", \"普通名詞\"]"},
      {{{"oovPOS", {"名詞", "普通名詞", "一般", "*", "*", "X"}}, {"minLength", 3}},
       ErrorKind::InvalidPartOfSpeech,
       "Invalid part of speech: [\"名詞\", \"普通名詞\", \"一般\", \"*\", \"*\", \"X\"]"},
  };
  for (const Case& c : cases) {
    Rig rig(katakana_lexicon());
    const size_t pos_count = rig.grammar().pos_count();
    JoinKatakanaOovPlugin plugin;
    const Status status = rig.use(plugin, c.settings);
    ASSERT_FALSE(status) << c.settings.dump();
    EXPECT_EQ(status.error().kind(), c.kind) << c.settings.dump();
    if (c.kind == ErrorKind::PluginError) {
      EXPECT_EQ(status.error().subkind(), static_cast<int>(PluginErrorKind::SettingsDecode));
    } else {
      EXPECT_EQ(status.error().display(), c.display);
    }
    EXPECT_EQ(rig.grammar().pos_count(), pos_count);  // never adds a POS
  }
}

}  // namespace
}  // namespace varezuzad::plugin
