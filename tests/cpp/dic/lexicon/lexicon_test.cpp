#include "dic/lexicon/lexicon.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "dic/dictionary_fixture.h"

namespace varezuzad::dic {
namespace {

using testing::Bytes;
using testing::TrieBuilder;

std::span<const uint8_t> as_bytes(const std::string& s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

std::vector<std::pair<uint32_t, size_t>> walk_all(const DoubleArrayTrie& trie, const std::string& input, size_t start = 0) {
  std::vector<std::pair<uint32_t, size_t>> out;
  auto walk = trie.prefix_walk(as_bytes(input), start);
  uint32_t value = 0;
  size_t end = 0;
  while (walk.next(value, end)) out.push_back({value, end});
  return out;
}

TEST(DoubleArrayTrieTest, CommonPrefixSearch) {
  const auto units = TrieBuilder({{"東", 1}, {"東京", 2}, {"東京都", 3}, {"ab", 4}, {"abd", 5}, {"x", 6}}).build();
  const auto bytes = TrieBuilder::to_bytes(units);  // the trie borrows these
  const DoubleArrayTrie trie(CowArray<uint32_t>::from_bytes(bytes, 0, units.size()));
  using V = std::vector<std::pair<uint32_t, size_t>>;
  // Shorter keys first; the walk stops at the byte that continues no key.
  EXPECT_EQ(walk_all(trie, "東京都庁"), (V{{1, 3}, {2, 6}, {3, 9}}));
  // "a" is only a prefix of longer keys (no leaf): not reported, the walk goes on.
  EXPECT_EQ(walk_all(trie, "abdx"), (V{{4, 2}, {5, 3}}));
  EXPECT_EQ(walk_all(trie, "abc"), (V{{4, 2}}));
  EXPECT_EQ(walk_all(trie, "zx"), V{});
  EXPECT_EQ(walk_all(trie, "zx", 1), (V{{6, 2}}));
  EXPECT_EQ(walk_all(trie, "x", 1), V{});  // start at the end of the input
  EXPECT_EQ(walk_all(trie, ""), V{});
}

TEST(DoubleArrayTrieTest, ExtendedRootOffset) {
  // Unit 0: offset field 1 with the extension bit -> the root's children start at 256.
  std::vector<uint32_t> units(400, 0);
  units[0] = (1u << 10) | (1u << 9);
  EXPECT_EQ(trie_unit::offset_of(units[0]), 256u);
  const uint32_t child = 256 ^ 'a';
  const uint32_t base = 300;
  units[child] = 'a' | (1u << 8) | ((child ^ base) << 10);
  units[base] = 0x80000000u | 77;
  const auto bytes = TrieBuilder::to_bytes(units);
  const DoubleArrayTrie trie(CowArray<uint32_t>::from_bytes(bytes, 0, units.size()));
  EXPECT_EQ(walk_all(trie, "ab"), (std::vector<std::pair<uint32_t, size_t>>{{77, 1}}));
}

TEST(DoubleArrayTrieTest, CorruptUnitsEndTheWalkInsideTheArray) {
  // Offsets that point past the array: on the first label test, on a later label test, and on
  // the leaf value read. The root's base 0x62 puts the child labelled 'a' at unit 3.
  const std::vector<uint32_t> far_child = {(5000u << 10)};
  const std::vector<uint32_t> far_grandchild = {(0x62u << 10), 0, 0, 'a' | ((3u ^ 5000u) << 10)};
  const std::vector<uint32_t> leaf_beyond = {(0x62u << 10), 0, 0, 'a' | (1u << 8) | ((3u ^ 4000u) << 10)};
  for (const auto& units : {far_child, far_grandchild, leaf_beyond}) {
    const auto bytes = TrieBuilder::to_bytes(units);
    const DoubleArrayTrie trie(CowArray<uint32_t>::from_bytes(bytes, 0, units.size()));
    EXPECT_TRUE(walk_all(trie, "aaaa").empty());
  }
  const DoubleArrayTrie empty;
  EXPECT_TRUE(walk_all(empty, "a").empty());
}

TEST(WordIdTableTest, GroupsDecodeRunningSums) {
  testing::WordIds ids;
  const uint32_t empty = ids.add_group({});
  const uint32_t three = ids.add_group({4, 10, 20});
  const WordIdTable table(ids.part());
  auto group = table.group(three).value();
  std::vector<uint32_t> pointers;
  uint32_t p = 0;
  while (group.next(p).value()) pointers.push_back(p);
  EXPECT_EQ(pointers, (std::vector<uint32_t>{4, 10, 20}));
  EXPECT_FALSE(table.group(empty).value().next(p).value());
}

TEST(WordIdTableTest, CorruptTableFailsTheRead) {
  const std::vector<uint8_t> bytes = {0x02, 0x04, 0x80};  // count 2, delta 4, truncated delta
  const WordIdTable table(bytes);
  auto group = table.group(0).value();
  uint32_t p = 0;
  EXPECT_TRUE(group.next(p).value());
  EXPECT_EQ(group.next(p).error().display(), "Binary parse error: Failed to parse next word id delta");
  EXPECT_EQ(table.group(3).error().display(), "Binary parse error: Failed to parse length in WordIdTable");
  EXPECT_EQ(table.group(2).error().display(), "Binary parse error: Failed to parse length in WordIdTable");
  const std::vector<uint8_t> huge_count = {0x80, 0x80, 0x80, 0x80, 0x10};
  EXPECT_FALSE(WordIdTable(huge_count).group(0));
}

TEST(WordIdTableTest, DeltasOfEveryLengthDecode) {
  testing::WordIds ids;
  // Deltas of 1, 2, 3, 4 and 4 bytes; then a group whose 2-byte delta sits closer than four
  // bytes to the end of the part.
  const std::vector<uint32_t> wide = {127, 255, 16639, 2113791, 0x0FFFFFFF};
  const uint32_t first = ids.add_group(wide);
  const uint32_t last = ids.add_group({300});
  const WordIdTable table(ids.part());
  const auto read = [](WordIdTable::Group group) {
    std::vector<uint32_t> out;
    uint32_t p = 0;
    while (group.next(p).value()) out.push_back(p);
    return out;
  };
  EXPECT_EQ(read(table.group(first).value()), wide);
  EXPECT_EQ(read(table.group(last).value()), std::vector<uint32_t>{300});
  // A 5-byte delta keeps the low 28 bits of the sum; one past 32 bits fails.
  const std::vector<uint8_t> five = {0x01, 0x85, 0x80, 0x80, 0x80, 0x01};
  EXPECT_EQ(read(WordIdTable(five).group(0).value()), std::vector<uint32_t>{5});
  const std::vector<uint8_t> too_wide = {0x01, 0x80, 0x80, 0x80, 0x80, 0x10};
  auto group = WordIdTable(too_wide).group(0).value();
  uint32_t p = 0;
  EXPECT_EQ(group.next(p).error().display(), "Binary parse error: Failed to parse next word id delta");
}

// A lexicon over hand-made parts, owning its bytes.
struct LexiconFixture {
  std::vector<uint8_t> trie, word_ids, entries, strings;
  Lexicon lexicon;

  LexiconFixture(const std::map<std::string, std::vector<uint32_t>>& groups, int entry_count) {
    testing::WordIds table;
    std::map<std::string, uint32_t> keys;
    for (const auto& [key, pointers] : groups) keys[key] = table.add_group(pointers);
    word_ids = table.part();
    trie = TrieBuilder::to_bytes(TrieBuilder(keys).build());
    std::vector<testing::Entry> list(entry_count);
    for (int i = 0; i < entry_count; ++i) {
      list[i].left_id = static_cast<int16_t>(i);
      list[i].right_id = static_cast<int16_t>(100 + i);
      list[i].cost = static_cast<int16_t>(-i);
      list[i].splits_b = list[i].splits_a = list[i].word_structure = std::vector<uint32_t>{};
    }
    entries = testing::entries_part(list);
    lexicon = Lexicon(DoubleArrayTrie(CowArray<uint32_t>::from_bytes(trie, 0, trie.size() / 4)), WordIdTable(word_ids),
                      WordParams(CowArray<uint64_t>::from_bytes(entries, 0, entries.size() / 8)), entries, strings,
                      entry_count, nullptr);
  }

  std::vector<std::pair<uint32_t, uint32_t>> lookup(const std::string& input, Status* status = nullptr) {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    auto it = lexicon.prefix_lookup(as_bytes(input), 0);
    LexiconMatch match;
    while (true) {
      auto more = it.next(match);
      if (!more) {
        if (status) *status = fail(more.error());
        break;
      }
      if (!*more) break;
      out.push_back({match.word_id, match.end});
    }
    // The callback form used by the analysis gives the same matches and the same failure.
    std::vector<std::pair<uint32_t, uint32_t>> called;
    const Status called_status =
        lexicon.for_each_match(as_bytes(input), 0, [&](uint32_t id, uint32_t end) { called.push_back({id, end}); });
    EXPECT_EQ(called, out);
    if (status) {
      EXPECT_EQ(called_status.has_value(), status->has_value());
      if (!called_status && !*status) {
        EXPECT_EQ(called_status.error().display(), status->error().display());
      }
    }
    return out;
  }
};

TEST(LexiconTest, LookupYieldsEveryWordOfEveryPrefixWithItsDictionaryId) {
  // Entries of 32 bytes: pointers 4, 8, 12, 16.
  LexiconFixture f({{"a", {8}}, {"ab", {4, 12, 16}}, {"b", {}}}, 4);
  f.lexicon.set_dictionary_id(2);
  using V = std::vector<std::pair<uint32_t, uint32_t>>;
  EXPECT_EQ(f.lookup("abc"), (V{{0x20000008, 1}, {0x20000004, 2}, {0x2000000c, 2}, {0x20000010, 2}}));
  EXPECT_EQ(f.lookup("b"), V{});  // an empty group yields nothing
  EXPECT_EQ(f.lexicon.word_params(12), (WordParam{2, 102, -2}));
}

TEST(LexiconTest, PointersOutsideTheEntriesFailTheLookup) {
  LexiconFixture f({{"a", {4, 40}}}, 1);
  Status status;
  const auto matches = f.lookup("a", &status);
  EXPECT_EQ(matches.size(), 1u);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().display(), "Invalid word id: (0, 40)");
}

TEST(LexiconTest, SetCostCopiesTheEntriesAndKeepsIds) {
  LexiconFixture f({{"a", {4}}}, 2);
  const auto before = f.entries;
  f.lexicon.set_cost(8, kOpenCost);
  f.lexicon.set_cost(4, 1234);
  EXPECT_EQ(f.lexicon.word_params(4), (WordParam{0, 100, 1234}));
  EXPECT_EQ(f.lexicon.word_params(8), (WordParam{1, 101, kOpenCost}));
  EXPECT_EQ(f.entries, before);
  EXPECT_FALSE(f.lexicon.params().words().is_borrowed());
}

}  // namespace
}  // namespace varezuzad::dic
