#include "plugin/input_text/default_input_text_plugin.h"

#include <gtest/gtest.h>

#include "config/config.h"
#include "config/embedded_resources.h"
#include "plugin/plugin_error.h"

namespace varezuzad::plugin {
namespace {

using input_text::InputBuffer;

config::Config embedded_config() {
  return config::ConfigBuilder::empty().embedded_root_last().build();
}

const DefaultInputTextPlugin& default_plugin() {
  static const DefaultInputTextPlugin plugin = [] {
    DefaultInputTextPlugin p;
    auto status = p.configure(nlohmann::json::object(), embedded_config());
    EXPECT_TRUE(status.has_value()) << status.error().display();
    return p;
  }();
  return plugin;
}

struct Rewritten {
  std::string text;
  std::vector<uint32_t> m2o;
};

Rewritten rewrite(const InputTextPlugin& plugin, std::string_view text) {
  InputBuffer buffer;
  buffer.push_str(text);
  EXPECT_TRUE(buffer.start_build().has_value());
  auto status = plugin.rewrite(buffer);
  EXPECT_TRUE(status.has_value()) << status.error().display();
  return {std::string(buffer.current()), {buffer.m2o().begin(), buffer.m2o().end()}};
}

TEST(DefaultInputTextPluginTest, DefaultNormalization) {
  struct Case {
    const char* given;
    const char* expected;
  };
  const Case cases[] = {
      {"ＡＢＣ１２３", "abc123"},           // full-width capitals: lowercased, then NFKC
      {"ABCdef", "abcdef"},
      {"か\u3099", "が"},                    // combining voiced mark joined by the table
      {"ｶﾞ", "ガ"},                          // half-width KA + half-width voiced mark
      {"ｶ", "カ"},                           // NFKC alone
      {"ﾊﾟﾝ", "パン"},
      {"か゛ほ゜ウ゛", "がぽヴ"},            // spacing marks after kana
      {"Ⅲ", "ⅲ"},                            // ignore list: lowercased, not NFKC
      {"ⅲ", "ⅲ"},
      {"\u309B", "\u309B"},                   // spacing marks alone stay
      {"\u309C", "\u309C"},
      {"İ", "i\u0307"},                       // full lowercase mapping
      {"東京都に住んでいる", "東京都に住んでいる"},
      {"", ""},
      {"㍻", "平成"},                         // NFKC that yields several characters
      {"ﬁ", "fi"},
      {"e\u0301", "e\u0301"},                 // a combining mark alone is left as it is
      {"ΣΑΣ", "σασ"},                         // each character on its own: no final sigma
      {"𝐀", "A"},  // above the BMP; it has no lowercase mapping, so NFKC comes after lowercasing
      {"ＡかﾞＢ", "aがb"},                    // table and normalization in one text
  };
  for (const Case& c : cases) EXPECT_EQ(rewrite(default_plugin(), c.given).text, c.expected) << c.given;
}

TEST(DefaultInputTextPluginTest, RewriteImplWithoutCharacterList) {
  InputBuffer buffer;
  buffer.push_str("ＡｶﾞB");
  ASSERT_TRUE(buffer.start_build().has_value());
  ASSERT_TRUE(buffer.chars().empty());
  ASSERT_TRUE(default_plugin().rewrite_impl(buffer, buffer.edits()).has_value());
  ASSERT_TRUE(buffer.commit().has_value());
  EXPECT_EQ(buffer.current(), "aガb");
}

TEST(DefaultInputTextPluginTest, OffsetsPointBackToGivenText) {
  // ｶﾞ (6 bytes) -> ガ (3 bytes): first byte to the start, the others to the end.
  EXPECT_EQ(rewrite(default_plugin(), "ｶﾞx").m2o, (std::vector<uint32_t>{0, 6, 6, 6, 7}));
  // Full-width A (3 bytes) -> a (1 byte); the text after keeps its offsets.
  EXPECT_EQ(rewrite(default_plugin(), "Ａb").m2o, (std::vector<uint32_t>{0, 3, 4}));
  // ㍻ (3 bytes) -> 平成 (6 bytes).
  EXPECT_EQ(rewrite(default_plugin(), "㍻").m2o, (std::vector<uint32_t>{0, 3, 3, 3, 3, 3, 3}));
  // Fast path (already normalized): only the table applies.
  EXPECT_EQ(rewrite(default_plugin(), "aか\u3099").m2o, (std::vector<uint32_t>{0, 1, 7, 7, 7}));
}

DefaultInputTextPlugin with_def(std::string_view def) {
  DefaultInputTextPlugin plugin;
  auto status = plugin.load_rewrite_def(def);
  EXPECT_TRUE(status.has_value()) << status.error().display();
  return plugin;
}

TEST(DefaultInputTextPluginTest, CustomTables) {
  // Longest key at a position wins.
  EXPECT_EQ(rewrite(with_def("ab\tX\nabc\tY\n"), "abcd").text, "Yd");
  EXPECT_EQ(rewrite(with_def("ab\tX\nabc\tY\n"), "ABCD").text, "abcd");  // keys are case-sensitive
  // Fields split at any Unicode white space; ASCII in the ignore list changes nothing.
  const DefaultInputTextPlugin plugin = with_def("# c\n\n  A  \n-\nｱ\u3000あ\n");
  EXPECT_EQ(rewrite(plugin, "ｱA-").text, "あa-");
  // Without a table entry a base kana and a combining mark stay two characters.
  EXPECT_EQ(rewrite(with_def(""), "か\u3099").text, "か\u3099");
  // Without its ignore entry NFKC turns ⅲ into iii.
  EXPECT_EQ(rewrite(with_def(""), "ⅲ").text, "iii");
  // A replacement is not normalized and the characters it covers are not looked at again.
  EXPECT_EQ(rewrite(with_def("Ａ\tＢ\n"), "ＡＣ").text, "Ｂc");
}

TEST(DefaultInputTextPluginTest, RewriteDefErrors) {
  struct Case {
    const char* def;
    const char* message;
    int64_t line;
  };
  const Case cases[] = {
      {"# x\nab\n", "ab is not character", 1},
      {"a\tb\n\na\tc\n", "a is already defined", 2},
      {"a b c\n", "", 0},
  };
  for (const Case& c : cases) {
    DefaultInputTextPlugin plugin;
    auto status = plugin.load_rewrite_def(c.def);
    ASSERT_FALSE(status.has_value()) << c.def;
    const Error& error = status.error();
    EXPECT_EQ(error.kind(), ErrorKind::PluginError);
    EXPECT_EQ(error.subkind(), int(PluginErrorKind::InvalidDataFormatWithLine));
    EXPECT_EQ(error.text(), c.message);
    EXPECT_EQ(error.number(), c.line);
    const std::string message = *c.message != '\0' ? c.message : "invalid data";
    EXPECT_EQ(error.display(), "Plugin error: " + message + " at line " + std::to_string(c.line + 1));
  }
  DefaultInputTextPlugin plugin;
  auto invalid = plugin.load_rewrite_def("a\t\xff\n");
  ASSERT_FALSE(invalid.has_value());
  EXPECT_EQ(invalid.error().display(), "IO Error: stream did not contain valid UTF-8");
}

TEST(DefaultInputTextPluginTest, SettingsAndResources) {
  DefaultInputTextPlugin plugin;
  auto bad = plugin.configure({{"class", "x"}, {"rewriteDef", 5}}, embedded_config());
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().subkind(), int(PluginErrorKind::SettingsDecode));
  EXPECT_EQ(bad.error().text(), "invalid type: number, expected a string for `rewriteDef` in `PluginSettings`");

  auto missing = plugin.configure({{"rewriteDef", "other.def"}}, embedded_config());
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().display(),
            "Config Error: Failed to resolve relative path other.def, tried: [\"<embedded>/other.def\"]");
}

TEST(DefaultInputTextPluginTest, EmbeddedRewriteDefShape) {
  // The compiled-in table: 835 ignore entries and 182 replacements; spot-check both kinds.
  EXPECT_EQ(config::embedded_resource_bytes(config::EmbeddedResource::RewriteDef).size(), 5426u);
  EXPECT_EQ(rewrite(default_plugin(), "\uF900\u2F00\u2E80").text, "\uF900\u2F00\u2E80");
  EXPECT_EQ(rewrite(default_plugin(), "う\uFF9Eウ\u309Aは\u309Aﾎﾟ").text, "ゔウ\u309Aぱポ");
}

}  // namespace
}  // namespace varezuzad::plugin
