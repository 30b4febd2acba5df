#include "plugin/path_rewrite/join_symbol_run_plugin.h"

#include <gtest/gtest.h>

#include "plugin/path_rewrite/path_rewrite_rig.h"

namespace varezuzad::plugin {
namespace {

using testing::entry;
using testing::Morpheme;
using testing::Rig;

constexpr const char* kSymbol = "補助記号,一般,*,*,*,*";

// A symbol indexed under `index` with the headword `headword` (as a dictionary whose index
// forms are normalized finds a full-width symbol under its ASCII spelling).
std::string symbol(const std::string& index, const std::string& headword, int cost) {
  return index + ",1,1," + std::to_string(cost) + "," + headword + "," + kSymbol + ",ヨミ,*,*,C,*,*,*\n";
}

// Single symbols are cheap; the words over whole runs are dear, so the best path splits the
// runs and only the plugin brings the run words back. The first row gives POS 0, which the
// fallback provider's OOV nodes carry.
std::string symbol_lexicon() {
  return entry("東", "名詞,固有名詞,*,*,*,*", 100) + symbol(".", "．", 100) + symbol("(", "（", 100) +
         symbol(")", "）", 100) + symbol("＃", "＃", 100) + symbol("...", "...", 9000) +
         symbol(")＃", ")＃", 9000) + symbol("＃)", "＃)", 9000) + symbol("!.", "!.", 9000);
}

// Surfaces joined by "|", OOV morphemes marked with "*".
std::string rendered(const std::vector<Morpheme>& morphemes) {
  std::string out;
  for (const Morpheme& m : morphemes) out += (out.empty() ? "" : "|") + m.surface + (m.oov ? "*" : "");
  return out;
}

TEST(JoinSymbolRunPluginTest, RunsFromASymbolNotWrittenAsInTheDictionaryBecomeTheRunWord) {
  Rig rig(symbol_lexicon());
  JoinSymbolRunPlugin plugin;
  ASSERT_TRUE(rig.use(plugin, {{"class", "com.ornvale.nlp.velkari.JoinSymbolRunPlugin"}}));
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      // "." and ")" are the dictionary's "．" and "）" written otherwise: a run from them joins.
      {"東...東", "東|...|東"},
      {"東)＃", "東|)＃"},
      // An unknown symbol starts a run too.
      {"!.東", "!.|東"},
      // A symbol written as in the dictionary does not: the run from the next one may.
      {"＃)東", "＃|)|東"},
      // A symbol alone keeps its word.
      {"東(東)東", "東|(|東|)|東"},
      // No lattice word over exactly the run: nothing joined.
      {"東..東", "東|.|.|東"},
      {"東...(東", "東|.|.|.|(|東"},
  };
  for (const Case& c : cases) EXPECT_EQ(rendered(rig.run(c.text)), c.expected) << c.text;
}

}  // namespace
}  // namespace varezuzad::plugin
