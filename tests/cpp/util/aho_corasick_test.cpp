/*
 * Tests the Aho–Corasick matcher's leftmost-longest search against a brute-force reference. Fixed
 * cases check the matches found and anchored lookups. Randomized rounds compare whole match lists.
 * Edge cases cover an empty pattern set and the error for an empty pattern.
 */
#include "util/aho_corasick.h"

#include <gtest/gtest.h>

#include <random>

namespace varezuzad {
namespace {

using Matches = std::vector<std::tuple<uint32_t, size_t, size_t>>;

// Collects each reported match as (pattern index, begin, end), in the order the matcher reports
// them.
Matches all_matches(const AhoCorasick& ac, std::string_view text) {
  Matches out;
  ac.for_each_match(text, [&](const AhoCorasick::Match& m) { out.emplace_back(m.pattern, m.begin, m.end); });
  return out;
}

// Leftmost-longest by definition: at each position take the longest pattern that begins there.
Matches reference_matches(const std::vector<std::string>& patterns, std::string_view text) {
  Matches out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t best_len = 0;
    uint32_t best = 0;
    for (uint32_t i = 0; i < patterns.size(); ++i) {
      // The >= comparison means that among equal-length patterns the later index wins. For
      // duplicate patterns like {"ab", "ab"}, the expected index is 1.
      if (text.substr(pos).starts_with(patterns[i]) && patterns[i].size() >= best_len) {
        best_len = patterns[i].size();
        best = i;
      }
    }
    // When nothing starts here, the scan moves on by one byte.
    if (best_len == 0) {
      ++pos;
      continue;
    }
    out.emplace_back(best, pos, pos + best_len);
    pos += best_len;
  }
  return out;
}

TEST(AhoCorasickTest, LeftmostLongest) {
  const std::vector<std::string> patterns = {"ab", "abc", "bcd", "c", "xyzw", "yz"};
  auto ac = AhoCorasick::build(patterns);
  ASSERT_TRUE(ac.has_value());
  struct Case {
    std::string_view text;
    Matches expected;
  };
  const Case cases[] = {
      {"abcd", {{1, 0, 3}}},             // longest at the leftmost position, not bcd
      {"xbcd", {{2, 1, 4}}},
      {"xyzq", {{5, 1, 3}}},             // the longer xyzw fails; yz starts later
      {"abab", {{0, 0, 2}, {0, 2, 4}}},
      {"cc", {{3, 0, 1}, {3, 1, 2}}},
      {"", {}},
      {"qqq", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(all_matches(*ac, c.text), c.expected) << c.text;

  // An anchored search accepts only a match beginning at the given offset. In "xabc", "abc"
  // (pattern 1) is found from offset 1 and ends at 4.
  auto anchored = ac->find_anchored("abcd", 0);
  ASSERT_TRUE(anchored.has_value());
  EXPECT_EQ(anchored->pattern, 1u);
  EXPECT_FALSE(ac->find_anchored("xabc", 0).has_value());  // anchored: no match may start later
  EXPECT_EQ(ac->find_anchored("xabc", 1)->end, 4u);
}

TEST(AhoCorasickTest, AgreesWithDefinitionOnRandomInput) {
  std::mt19937 random(7);
  const std::string alphabet = "abc";
  auto word = [&](size_t max_length) {
    std::string w(1 + random() % max_length, 'a');
    for (char& ch : w) ch = alphabet[random() % alphabet.size()];
    return w;
  };
  // The seed is fixed, so the 200 rounds are repeatable. Each round uses at least one pattern of
  // one to four letters over "abc" and a text of up to 30 letters.
  for (int round = 0; round < 200; ++round) {
    std::vector<std::string> patterns;
    for (int i = 0; i < 1 + int(random() % 6); ++i) patterns.push_back(word(4));
    auto ac = AhoCorasick::build(patterns);
    ASSERT_TRUE(ac.has_value());
    const std::string text = word(30);
    ASSERT_EQ(all_matches(*ac, text), reference_matches(patterns, text)) << text;
  }
}

TEST(AhoCorasickTest, EmptyPatternSetAndErrors) {
  auto none = AhoCorasick::build({});
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->find("abc").has_value());
  EXPECT_FALSE(none->find_anchored("abc", 0).has_value());
  // Building fails for an empty pattern, and the error names its index.
  const std::vector<std::string> with_empty = {"a", ""};
  auto bad = AhoCorasick::build(with_empty);
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error(), "pattern 1 is empty");
}

}  // namespace
}  // namespace varezuzad
