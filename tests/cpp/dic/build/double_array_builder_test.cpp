/*
 * Tests for build_double_array. It turns a sorted list of unique, non-empty, NUL-free byte keys
 * with values below 2^31 into the units of a double-array trie, and returns no value if a key
 * breaks these rules. Reader copies the units into bytes and wraps them in dic::DoubleArrayTrie.
 * Its prefixes() walks a text and lists every key that is a prefix of it, shortest first, as a
 * byte length and value. Tests check known keys, 40000 random keys, a trie large enough to need
 * extended offsets, and rejected inputs.
 */
#include "dic/build/double_array_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "dic/lexicon/trie.h"

namespace varezuzad::build {
namespace {

// The built units read back through the index reader.
class Reader {
 public:
  explicit Reader(const std::vector<uint32_t>& units) : bytes_(units.size() * 4) {
    // The units are copied into bytes in host byte order before the trie is built from them.
    std::memcpy(bytes_.data(), units.data(), bytes_.size());
    trie_ = dic::DoubleArrayTrie(CowArray<uint32_t>::from_bytes(bytes_, 0, units.size()));
  }
  // Every key that is a prefix of `text`, as (length, value).
  std::vector<std::pair<size_t, uint32_t>> prefixes(const std::string& text) const {
    const std::span<const uint8_t> input(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    auto walk = trie_.prefix_walk(input, 0);
    std::vector<std::pair<size_t, uint32_t>> found;
    uint32_t value = 0;
    size_t end = 0;
    while (walk.next(value, end)) found.emplace_back(end, value);
    return found;
  }

 private:
  std::vector<uint8_t> bytes_;
  dic::DoubleArrayTrie trie_;
};

std::vector<std::pair<size_t, uint32_t>> prefixes(const std::vector<uint32_t>& units, const std::string& text) {
  return Reader(units).prefixes(text);
}

std::optional<std::vector<uint32_t>> build(const std::map<std::string, uint32_t>& keys) {
  std::vector<TrieKey> list;
  // std::map iterates its keys in sorted byte order and without duplicates, as build_double_array
  // requires.
  for (const auto& [key, value] : keys) list.push_back({key, value});
  return build_double_array(list);
}

TEST(DoubleArrayBuilderTest, PrefixKeysAreFoundShorterFirst) {
  const std::map<std::string, uint32_t> keys = {
      {"東", 1}, {"東京", 2}, {"東京都", 3}, {"京都", 4}, {"a", 5}, {"ab", 0x7fffffff}, {"\xff", 7}};
  auto units = build(keys);
  ASSERT_TRUE(units);
  // The unit count is a multiple of 256.
  EXPECT_EQ(units->size() % 256, 0u);
  // 東 is 3 UTF-8 bytes, so the matches end at bytes 3, 6 and 9.
  EXPECT_EQ(prefixes(*units, "東京都庁"), (std::vector<std::pair<size_t, uint32_t>>{{3, 1}, {6, 2}, {9, 3}}));
  EXPECT_EQ(prefixes(*units, "abc"), (std::vector<std::pair<size_t, uint32_t>>{{1, 5}, {2, 0x7fffffff}}));
  EXPECT_EQ(prefixes(*units, "\xff\xff"), (std::vector<std::pair<size_t, uint32_t>>{{1, 7}}));
  // "京" only leads to "京都"; NUL bytes and unused units match nothing.
  EXPECT_TRUE(prefixes(*units, "京").empty());
  EXPECT_TRUE(prefixes(*units, std::string("\0\0a", 3)).empty());
  EXPECT_TRUE(prefixes(*units, "b").empty());
}

TEST(DoubleArrayBuilderTest, ManyRandomKeysAllFoundAndNothingElse) {
  // Fixed seeds make the random keys the same on every run.
  std::mt19937 random(7);
  std::map<std::string, uint32_t> keys;
  std::uniform_int_distribution<int> length(1, 12);
  std::uniform_int_distribution<int> byte(1, 255);
  std::uniform_int_distribution<int> small(0x61, 0x66);  // dense prefixes sharing nodes
  while (keys.size() < 40000) {
    std::string key;
    const int n = length(random);
    // Keys alternate between dense ones from 'a' to 'f', which share many prefixes, and sparse
    // ones from bytes 1 to 255, which never contain NUL.
    const bool dense = keys.size() % 2 == 0;
    for (int i = 0; i < n; ++i) key.push_back(static_cast<char>(dense ? small(random) : byte(random)));
    // The value is the key count before insertion times 13, at most 39999 * 13. emplace ignores a
    // repeated key, so the loop runs until 40000 distinct keys exist.
    keys.emplace(key, static_cast<uint32_t>(keys.size() * 13));
  }
  auto units = build(keys);
  ASSERT_TRUE(units);
  const Reader reader(*units);
  for (const auto& [key, value] : keys) {
    auto found = reader.prefixes(key);
    ASSERT_FALSE(found.empty()) << key;
    EXPECT_EQ(found.back(), std::make_pair(key.size(), value)) << key;
    // Every shorter match is itself a key.
    for (const auto& [end, v] : found) {
      auto it = keys.find(key.substr(0, end));
      ASSERT_NE(it, keys.end());
      EXPECT_EQ(it->second, v);
    }
  }
  // Strings that are not keys yield no match at their full length.
  for (int i = 0; i < 5000; ++i) {
    std::string probe;
    for (int j = 0, n = length(random); j < n; ++j) probe.push_back(static_cast<char>(small(random)));
    auto found = reader.prefixes(probe);
    const bool is_key = keys.contains(probe);
    // A probe that is a key must match at its full length, and one that is not a key must not.
    EXPECT_EQ(!found.empty() && found.back().first == probe.size(), is_key) << probe;
  }
}

TEST(DoubleArrayBuilderTest, LargeTriesUseExtendedOffsets) {
  // About 2.4 million nodes: nodes placed early get their children beyond 2^21 units, where
  // only the extended (shifted) offset form reaches.
  std::mt19937 random(11);
  std::uniform_int_distribution<int> byte(1, 255);
  std::vector<std::string> texts;
  while (texts.size() < 200000) {
    std::string key;
    for (int i = 0; i < 12; ++i) key.push_back(static_cast<char>(byte(random)));
    texts.push_back(std::move(key));
  }
  // Sorting and removing duplicates meet the builder's input rules.
  std::sort(texts.begin(), texts.end());
  texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
  std::vector<TrieKey> keys;
  for (size_t i = 0; i < texts.size(); ++i) keys.push_back({texts[i], static_cast<uint32_t>(i)});
  auto units = build_double_array(keys);
  ASSERT_TRUE(units);
  ASSERT_GT(units->size(), size_t{1} << 21);
  EXPECT_TRUE(std::any_of(units->begin(), units->end(), [](uint32_t u) { return (u & 0x80000200u) == 0x200u; }));
  const Reader reader(*units);
  // Every seventh key is checked.
  for (size_t i = 0; i < texts.size(); i += 7) {
    auto found = reader.prefixes(texts[i]);
    // All keys are 12 bytes and distinct, so none is a prefix of another and each text matches
    // only itself.
    ASSERT_EQ(found.size(), 1u) << i;
    EXPECT_EQ(found[0], std::make_pair(size_t{12}, static_cast<uint32_t>(i)));
  }
}

TEST(DoubleArrayBuilderTest, RejectsKeysItCannotIndex) {
  const std::vector<std::vector<TrieKey>> bad = {
      {{"b", 1}, {"a", 2}},           // unsorted
      {{"a", 1}, {"a", 2}},           // duplicate
      {{"", 1}},                      // empty key
      {{std::string_view("a\0b", 3), 1}},  // NUL byte
      {{"a", 0x80000000u}},           // value needs bit 31
  };
  // Each list breaks one input rule and yields no units.
  for (const auto& keys : bad) EXPECT_FALSE(build_double_array(keys));
  // No keys: a valid trie in which nothing is found.
  auto empty = build_double_array({});
  ASSERT_TRUE(empty);
  EXPECT_TRUE(prefixes(*empty, "a").empty());
}

}  // namespace
}  // namespace varezuzad::build
