/*
 * Tests StringStore::layout, which places the needed texts of a TextPool into one UTF-16 unit
 * buffer and records an offset and a length for each. Longer texts are placed first. A shorter
 * text reuses the units of a placed text where it occurs there, if the offset suits its alignment.
 * Long texts are aligned as dic::string_alignment requires; padding left by aligning becomes a gap
 * that later texts may fill. reference_layout restates these rules with plain maps, and a random
 * test compares the two layouts text by text.
 */
#include "dic/build/lexicon/string_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "util/unicode.h"

namespace varezuzad::build {
namespace {

// A layout of some texts, read back by text.
struct Laid {
  TextPool pool;
  StringStore store;
  CauseResult<void> result;

  explicit Laid(std::initializer_list<std::string> texts) : Laid(std::vector<std::string>(texts)) {}
  // Interns each text and keeps each id once, so duplicate texts are asked for only once.
  explicit Laid(const std::vector<std::string>& texts) {
    std::vector<TextId> needed;
    for (const std::string& text : texts) {
      const TextId id = pool.intern(text);
      if (std::find(needed.begin(), needed.end(), id) == needed.end()) needed.push_back(id);
    }
    result = store.layout(pool, needed);
  }
  // Gives null both for texts never interned and for interned texts the store did not place.
  const dic::StringPtr* placement(std::string_view text) const {
    const auto id = pool.find(text);
    return id ? store.placement(*id) : nullptr;
  }
  std::pair<uint32_t, uint32_t> at(std::string_view text) const {
    const dic::StringPtr* p = placement(text);
    EXPECT_NE(p, nullptr) << text;
    // Returns the pair (~0u, ~0u) when a placement is missing, so the comparison fails without
    // dereferencing null.
    return p == nullptr ? std::pair<uint32_t, uint32_t>{~0u, ~0u} : std::pair{p->offset, p->length};
  }
};

TEST(StringStoreTest, SubTextsShareTheUnitsOfLongerTexts) {
  Laid laid{"東京", "東京都", "京都", "大阪", ""};
  ASSERT_TRUE(laid.result);
  // 東京都, three units, takes offsets 0 to 2. 東京 and 京都 reuse its units, 大阪 is appended at 3, and
  // the empty text sits at (0, 0).
  EXPECT_EQ(laid.at("東京都"), std::make_pair(0u, 3u));  // longest first
  EXPECT_EQ(laid.at("東京"), std::make_pair(0u, 2u));
  EXPECT_EQ(laid.at("京都"), std::make_pair(1u, 2u));
  EXPECT_EQ(laid.at("大阪"), std::make_pair(3u, 2u));
  EXPECT_EQ(laid.at(""), std::make_pair(0u, 0u));
  EXPECT_EQ(laid.store.units(), u"東京都大阪");
  EXPECT_EQ(laid.placement("京"), nullptr);  // never needed, never placed
}

TEST(StringStoreTest, LongTextsAreAlignedAndGapsReused) {
  const std::string t23(23, 'a');  // alignment 4
  const std::string t21(21, 'b');  // alignment 2
  const std::string t20(20, 'c');  // alignment 1
  Laid laid{t23, t21, t20, "x", "y"};
  ASSERT_TRUE(laid.result);
  EXPECT_EQ(laid.at(t23), std::make_pair(0u, 23u));
  // Aligning to 2 rounds the end 23 up to 24, leaving one unit of padding as a gap.
  EXPECT_EQ(laid.at(t21), std::make_pair(24u, 21u));  // leaves the gap (23, 1)
  EXPECT_EQ(laid.at(t20), std::make_pair(45u, 20u));  // no gap is long enough
  EXPECT_EQ(laid.at("x"), std::make_pair(23u, 1u));   // fills the gap
  EXPECT_EQ(laid.at("y"), std::make_pair(65u, 1u));   // no gap left
  EXPECT_EQ(laid.store.units().size(), 66u);
  EXPECT_EQ(laid.store.units()[23], u'x');
}

TEST(StringStoreTest, LengthLimit) {
  // A length of 4114 units is accepted, and one more fails with the message below.
  EXPECT_TRUE(Laid{std::string(4114, 'a')}.result);
  Laid too_long{std::string(4115, 'a')};
  ASSERT_FALSE(too_long.result);
  EXPECT_EQ(too_long.result.error().message,
            "Invalid string pointer during dictionary compilation: length=4115, offset=0, alignment=13");
}

TEST(StringStoreTest, UnalignedSubTextIsPlacedOnItsOwn) {
  // A 40-unit text inside a longer one at offset 1 cannot be addressed (alignment 16).
  const std::string inner(40, 'b');
  const std::string outer = "a" + inner + "a";
  Laid laid{outer, inner};
  ASSERT_TRUE(laid.result);
  EXPECT_EQ(laid.at(outer), std::make_pair(0u, 42u));
  // The end 42 is rounded up to 48 for alignment 16.
  EXPECT_EQ(laid.at(inner), std::make_pair(48u, 40u));
}

// The layout as its rules state it, with plain maps: the reference for the fast one.
std::map<std::string, std::pair<uint32_t, uint32_t>> reference_layout(const std::set<std::string>& needed) {
  // Orders by UTF-16 length, longest first; the stable sort keeps ties in set order.
  std::vector<std::string> order(needed.begin(), needed.end());
  std::stable_sort(order.begin(), order.end(), [](const std::string& a, const std::string& b) {
    return unicode::utf16_length(a) > unicode::utf16_length(b);
  });
  // The empty text is always at (0, 0).
  std::map<std::string, std::pair<uint32_t, uint32_t>> placed{{"", {0, 0}}};
  // Gaps are (length, start) pairs ordered by length, so the scan tries the shortest gaps first.
  std::set<std::pair<uint32_t, uint32_t>> gaps;
  // An upper bound on the class of the largest gap; -1 means no gaps. gap_class is exact below 21
  // and groups longer gaps by powers of two above 20.
  int64_t largest_class = -1;
  uint32_t end = 0;
  const auto gap_class = [](uint32_t g) -> int64_t { return g < 21 ? g : 20 + std::bit_floor(g - 20); };
  for (const std::string& text : order) {
    if (placed.count(text)) continue;
    const auto length = static_cast<uint32_t>(unicode::utf16_length(text));
    const uint32_t alignment = dic::string_alignment(length);
    const auto round = [&](uint32_t v) { return (v + alignment - 1) / alignment * alignment; };
    uint32_t start = 0;
    bool in_gap = false;
    if (largest_class >= length) {
      for (auto it = gaps.begin(); it != gaps.end(); ++it) {
        // Skips a gap that is shorter than the text or too short once its start is rounded up to
        // the alignment.
        if (it->first < length || round(it->second) + length > it->second + it->first) continue;
        const auto [gap_length, gap_start] = *it;
        gaps.erase(it);
        start = round(gap_start);
        // The unused parts before and after the placed text stay as gaps, and the bound is
        // recomputed from the largest remaining gap.
        if (start > gap_start) gaps.emplace(start - gap_start, gap_start);
        if (gap_start + gap_length > start + length) gaps.emplace(gap_start + gap_length - start - length, start + length);
        largest_class = gaps.empty() ? -1 : gap_class(gaps.rbegin()->first);
        in_gap = true;
        break;
      }
      // A failed scan lowers the bound by one, with a floor of 0, instead of recomputing it.
      if (!in_gap) largest_class = largest_class >= 2 ? largest_class - 1 : 0;
    }
    if (!in_gap) {
      // Appends at the end rounded up to the alignment; any padding becomes a new gap.
      start = round(end);
      if (start > end) {
        gaps.emplace(start - end, end);
        largest_class = std::max(largest_class, gap_class(start - end));
      }
      end = start + length;
    }
    placed[text] = {start, length};
    std::vector<size_t> bounds;
    // Collects the byte offsets of UTF-8 character starts, plus the end, so substrings never split
    // a character.
    for (size_t pos = 0; pos < text.size(); pos += unicode::utf8_sequence_length(static_cast<uint8_t>(text[pos]))) {
      bounds.push_back(pos);
    }
    bounds.push_back(text.size());
    for (size_t i = 0; i + 1 < bounds.size(); ++i) {
      for (size_t j = i + 1; j < bounds.size(); ++j) {
        const std::string sub = text.substr(bounds[i], bounds[j] - bounds[i]);
        const auto sub_length = static_cast<uint32_t>(unicode::utf16_length(sub));
        // Only needed, not yet placed and strictly shorter substrings reuse this text's units.
        if (sub_length >= length || !needed.count(sub) || placed.count(sub)) continue;
        const auto offset = start + static_cast<uint32_t>(unicode::utf16_length(text.substr(0, bounds[i])));
        // A substring of up to 19 units may sit at any offset; a longer one only at an offset that
        // meets its alignment.
        if (sub_length <= 19 || offset % dic::string_alignment(sub_length) == 0) placed[sub] = {offset, sub_length};
      }
    }
  }
  return placed;
}

TEST(StringStoreTest, PlacesAsTheRulesSayOnManyOverlappingTexts) {
  // Texts over a small alphabet (with a character outside the BMP) share much; some are long
  // enough to need alignment.
  const std::vector<std::string> alphabet = {"ア", "イ", "ウ", "東", "京", "a", "😀"};
  std::mt19937 random(7);
  std::set<std::string> needed;
  while (needed.size() < 3000) {
    // About one text in seven is 15 to 34 characters long, and the rest are 1 to 6. 😀 takes two
    // UTF-16 units.
    const size_t length = random() % 7 == 0 ? 15 + random() % 20 : 1 + random() % 6;
    std::string text;
    for (size_t i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
    needed.insert(text);
  }
  Laid laid(std::vector<std::string>(needed.begin(), needed.end()));
  ASSERT_TRUE(laid.result);
  const auto expected = reference_layout(needed);
  size_t intact = 0;
  for (const std::string& text : needed) {
    ASSERT_EQ(laid.at(text), expected.at(text)) << text;
    // Counts the placements whose units equal the text converted to UTF-16.
    intact += laid.store.units().substr(laid.at(text).first, laid.at(text).second) == unicode::utf8_to_utf16(text);
  }
  EXPECT_EQ(intact, needed.size());  // every placement holds its text
}

}  // namespace
}  // namespace varezuzad::build
