#include "plugin/path_rewrite/join_numeric_plugin.h"

#include <gtest/gtest.h>

#include "plugin/plugin_error.h"
#include "plugin/path_rewrite/path_rewrite_rig.h"

namespace varezuzad::plugin {
namespace {

using testing::entry;
using testing::Morpheme;
using testing::Rig;

constexpr const char* kNumeral = "名詞,数詞,*,*,*,*";
constexpr const char* kSymbol = "補助記号,一般,*,*,*,*";
constexpr const char* kNoun = "名詞,普通名詞,一般,*,*,*";

// Every digit and numeral a word of its own, so numbers arrive in pieces.
std::string numeric_lexicon() {
  std::string csv = entry("円", kNoun, 100);
  for (const char* s : {"0", "1", "2", "3", "4", "5", "6", "〇", "一", "二", "三", "四", "五", "十", "百", "千",
                        "万", "億"}) {
    csv += entry(s, kNumeral, 100);
  }
  csv += entry(",", kSymbol, 100) + entry(".", kSymbol, 100);
  csv += entry("7", kSymbol, 100);  // a digit without the numeral POS
  csv += entry("8", kNumeral, 100);
  // Separators whose normalized form is another word's.
  csv += entry("，", kSymbol, 100, "\",\"") + entry("．．", kSymbol, 100, ".");
  // Numeric words whose normalized forms have separators the parser refuses.
  csv += entry("19216801", kNumeral, -1000, "192.168.0.1") + entry("20240101", kNumeral, -1000, "2024.01.01");
  return csv;
}

// "surface:normalized" per morpheme, joined by "|".
std::string rendered(const std::vector<Morpheme>& morphemes) {
  std::string out;
  for (const Morpheme& m : morphemes) out += (out.empty() ? "" : "|") + m.surface + ":" + m.normalized;
  return out;
}

TEST(JoinNumericPluginTest, JoinsAndNormalizesNumbersInPieces) {
  Rig rig(numeric_lexicon());
  JoinNumericPlugin plugin;
  ASSERT_TRUE(rig.use(plugin, {{"class", "x"}, {"enableNormalize", true}}));
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"一万二千三百四十五円", "一万二千三百四十五:12345|円:円"},
      {"二十", "二十:20"},
      {"十", "十:10"},  // one node, but its normalized form changes
      {"三百万", "三百万:3000000"},
      {"3.5万", "3.5万:35000"},
      {"1,234", "1,234:1234"},
      {"1,234.50円", "1,234.50:1234.5|円:円"},
      {"0.5", "0.5:0.5"},
      {"2.0", "2.0:2"},
      {"005", "005:005"},
      {"1", "1:1"},  // nothing to join, normalized form already the number
      // A trailing separator is left out of the number.
      {"1,234,円", "1,234:1234|,:,|円:円"},
      {"12.円", "12:12|.:.|円:円"},
      {"12.", "12:12|.:."},
      // A separator that cannot be part of the number makes the run be read again with that
      // separator ending numbers, up to the next word that is no separator; so does a comma
      // group left short when the run ends.
      {"1234,5", "1234:1234|,:,|5:5"},
      {"1,23円", "1:1|,:,|23:23|円:円"},
      {"5,10", "5:5|,:,|10:10"},
      {"12,34円", "12:12|,:,|34:34|円:円"},
      {"10,20,30", "10:10|,:,|20:20|,:,|30:30"},
      {"1,234,5", "1:1|,:,|234:234|,:,|5:5"},
      // A unit after a decimal point leaves no leading zero.
      {"0.5万円", "0.5万:5000|円:円"},
      {"0.05億", "0.05億:5000000"},
      // A word whose own normalized form the parser refuses is left as it is; reading stops.
      {"19216801", "19216801:192.168.0.1"},
      {"19216801円", "19216801:192.168.0.1|円:円"},
      {"1.19216801", "1:1|.:.|19216801:192.168.0.1"},
      {"1,20240101", "1:1|,:,|20240101:2024.01.01"},
      {"1.2.3", "1:1|.:.|2:2|.:.|3:3"},
      {"1.2.3円4.5", "1:1|.:.|2:2|.:.|3:3|円:円|4.5:4.5"},
      // Numbers on both sides of a word.
      {"二十円三十", "二十:20|円:円|三十:30"},
      // The first node must have the numeral POS.
      {"78", "7:7|8:8"},
      // Separators are told by their normalized form, whatever the surface.
      {"1，234", "1，234:1234"},
      {"3．．5", "3．．5:3.5"},
  };
  for (const Case& c : cases) EXPECT_EQ(rendered(rig.run(c.text)), c.expected) << c.text;
  // The same when the analysis decodes no more than the part of speech: the plugin still sees
  // each word's own normalized form.
  rig.tokenizer().set_subset(dic::InfoSubset{dic::InfoSubset::kPosId});
  for (const Case& c : cases) EXPECT_EQ(rendered(rig.run(c.text)), c.expected) << "POS only: " << c.text;
}

TEST(JoinNumericPluginTest, WithoutNormalizeJoinsThePartsNormalizedForms) {
  Rig rig(numeric_lexicon());
  JoinNumericPlugin plugin;
  ASSERT_TRUE(rig.use(plugin, {{"enableNormalize", false}}));
  EXPECT_EQ(rendered(rig.run("二十円")), "二十:二十|円:円");
  EXPECT_EQ(rendered(rig.run("十")), "十:十");
  EXPECT_EQ(rendered(rig.run("1,234")), "1,234:1,234");
}

TEST(JoinNumericPluginTest, JoinedNodeKeepsTheNumeralPos) {
  Rig rig(numeric_lexicon());
  JoinNumericPlugin plugin;
  ASSERT_TRUE(rig.use(plugin, nlohmann::json::object()));  // enableNormalize defaults to true
  const std::vector<Morpheme> out = rig.run("三百");
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].normalized, "300");
  EXPECT_EQ(out[0].pos1, "名詞");
  EXPECT_EQ(rig.grammar().pos(plugin.numeral_pos_id())[1], "数詞");
}

TEST(JoinNumericPluginTest, SetUpFailures) {
  {
    Rig rig(entry("円", kNoun, 100));
    JoinNumericPlugin plugin;
    const Status status = rig.use(plugin, nlohmann::json::object());
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().kind(), ErrorKind::InvalidPartOfSpeech);
    EXPECT_EQ(status.error().display(),
              "Invalid part of speech: [\"名詞\", \"数詞\", \"*\", \"*\", \"*\", \"*\"]");
  }
  {
    Rig rig(numeric_lexicon());
    JoinNumericPlugin plugin;
    const Status status = rig.use(plugin, {{"enableNormalize", "yes"}});
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().kind(), ErrorKind::PluginError);
    EXPECT_EQ(status.error().subkind(), static_cast<int>(PluginErrorKind::SettingsDecode));
    EXPECT_NE(status.error().text().find("enableNormalize"), std::string::npos);
  }
}

}  // namespace
}  // namespace varezuzad::plugin
