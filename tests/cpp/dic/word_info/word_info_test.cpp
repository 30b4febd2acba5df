/*
 * Tests decoding of word-info entries from an Entries part built by the fixture. read_word_info
 * and read_word_info_into decode the entry at one pointer, filling only the fields an InfoSubset
 * asks for, and they reset the rest. entry_size and EntryWalk step from entry to entry, and
 * validate_entries checks a whole part at load time. Entries start at byte 32 and pointers count
 * 8-byte units, so pointer 4 is the first entry. The last test requires validate_entries to give
 * the same answer as a plain EntryWalk on a large part that is damaged, cut or filled with noise.
 */
#include "dic/word_info/word_info.h"

#include <gtest/gtest.h>

#include <random>

#include "dic/dictionary_fixture.h"

namespace varezuzad::dic {
namespace {

using testing::Bytes;
using testing::Entry;

TEST(WordInfoTest, DecodesEveryFieldAndRepeatedLists) {
  Entry e;
  e.left_id = 3;
  e.pos_id = 7;
  // The bits from 27 up and the bits below become StringPtr's two members: (2 << 27) | 10 reads
  // back as {2, 10}.
  e.headword = (2u << 27) | 10;
  e.reading = (3u << 27) | 12;
  e.normalized = 4;
  e.dictionary_form = 0x10000009;
  e.index_form_length = 6;
  e.splits_c = {11, 12};
  e.splits_b = std::nullopt;  // same as C
  e.splits_a = std::nullopt;  // same as B
  e.word_structure = std::vector<uint32_t>{};
  e.synonyms = {5};
  e.user_data = "メモ";
  const auto bytes = testing::entries_part({e});
  // Pointer 4 is byte 4 * 8 = 32, the first entry of the part.
  const auto info = read_word_info(bytes, 4, InfoSubset{});
  ASSERT_TRUE(info) << info.error().display();
  EXPECT_EQ(info->pos_id, 7);
  EXPECT_EQ(info->headword, (StringPtr{2, 10}));
  EXPECT_EQ(info->reading_form, (StringPtr{3, 12}));
  EXPECT_EQ(info->normalized_form_word_id, 4u);
  EXPECT_EQ(info->dictionary_form_word_id, 0x10000009u);
  EXPECT_EQ(info->index_form_length, 6);
  EXPECT_EQ(info->splits_c, (std::vector<uint32_t>{11, 12}));
  // Lists stored as repeats come back as copies of the list they repeat, here C for both B and A.
  EXPECT_EQ(info->splits_b, info->splits_c);
  EXPECT_EQ(info->splits_a, info->splits_c);
  EXPECT_TRUE(info->word_structure.empty());
  EXPECT_EQ(info->synonym_group_ids, (std::vector<uint32_t>{5}));
  EXPECT_EQ(info->user_data, "メモ");
}

TEST(WordInfoTest, EntrySizes) {
  Entry repeated;
  repeated.splits_c = {1, 2};
  repeated.splits_b = std::nullopt;
  repeated.splits_a = std::nullopt;
  repeated.word_structure = std::vector<uint32_t>{};
  Entry user_data;
  user_data.splits_b = user_data.splits_a = user_data.word_structure = std::vector<uint32_t>{};
  user_data.user_data = "abc";
  Entry plain;
  plain.splits_b = plain.splits_a = plain.word_structure = std::vector<uint32_t>{};
  const auto bytes = testing::entries_part({repeated, user_data, plain});
  // A bare header is 32 bytes. Two u32 in split C add 8 for 40, and the user data abc also makes
  // 40. The offsets run 32, 32 + 40 = 72 and 72 + 40 = 112.
  EXPECT_EQ(entry_size(bytes, 32).value(), 40u);
  EXPECT_EQ(entry_size(bytes, 72).value(), 40u);
  EXPECT_EQ(entry_size(bytes, 112).value(), 32u);
  std::vector<uint32_t> pointers;
  // The walk yields each entry's pointer, its byte offset over 8: 32/8 = 4, 72/8 = 9, 112/8 = 14.
  // It returns false after the count of 3.
  EntryWalk walk(bytes, 3);
  uint32_t p = 0;
  while (walk.next(p).value()) pointers.push_back(p);
  EXPECT_EQ(pointers, (std::vector<uint32_t>{4, 9, 14}));
}

TEST(WordInfoTest, SubsetWidening) {
  Entry e;
  e.pos_id = 2;
  e.headword = (1u << 27) | 1;
  e.reading = (1u << 27) | 2;
  e.index_form_length = 3;
  e.splits_c = {1};
  e.splits_b = std::vector<uint32_t>{2};
  e.splits_a = std::vector<uint32_t>{3};
  e.word_structure = std::vector<uint32_t>{4};
  e.synonyms = {9};
  e.user_data = "u";
  const auto bytes = testing::entries_part({e});

  // Fields not asked for keep their defaults: the normalized form pulls in the headword, but not
  // the reading or the POS.
  const auto normalized = read_word_info(bytes, 4, InfoSubset{InfoSubset::kNormalizedForm}).value();
  EXPECT_EQ(normalized.headword, (StringPtr{1, 1}));  // widened: the headword comes along
  EXPECT_EQ(normalized.reading_form, StringPtr{});
  EXPECT_EQ(normalized.pos_id, 0);

  // Asking for split A also fills the index form length and the C and B lists, but none of the
  // later lists or the user data.
  const auto split_a = read_word_info(bytes, 4, InfoSubset{InfoSubset::kSplitA}).value();
  EXPECT_EQ(split_a.index_form_length, 3);
  EXPECT_EQ(split_a.splits_c, (std::vector<uint32_t>{1}));
  EXPECT_EQ(split_a.splits_b, (std::vector<uint32_t>{2}));
  EXPECT_EQ(split_a.splits_a, (std::vector<uint32_t>{3}));
  EXPECT_TRUE(split_a.word_structure.empty());
  EXPECT_TRUE(split_a.synonym_group_ids.empty());
  EXPECT_TRUE(split_a.user_data.empty());

  // Skipped lists are stepped over by size: the later fields still decode correctly.
  const auto tail = read_word_info(bytes, 4, InfoSubset{InfoSubset::kSynonymGroupIds | InfoSubset::kUserData}).value();
  EXPECT_TRUE(tail.splits_c.empty());
  EXPECT_EQ(tail.synonym_group_ids, (std::vector<uint32_t>{9}));
  EXPECT_EQ(tail.user_data, "u");
}

TEST(WordInfoTest, ReadIntoResetsWhatTheSubsetLeavesOut) {
  Entry rich;
  rich.pos_id = 5;
  rich.headword = (1u << 27) | 1;
  rich.splits_c = {1, 2};
  rich.splits_b = std::vector<uint32_t>{3};
  rich.splits_a = std::nullopt;
  rich.word_structure = std::vector<uint32_t>{4};
  rich.synonyms = {9};
  rich.user_data = "u";
  Entry plain;
  plain.pos_id = 6;
  plain.normalized = 77;
  plain.splits_b = plain.splits_a = plain.word_structure = std::vector<uint32_t>{};
  const auto bytes = testing::entries_part({rich, plain});
  // The first entry's size in bytes over 8 is its length in pointer units, so adding it to 4 gives
  // the second entry's pointer.
  const uint32_t plain_pointer = 4 + static_cast<uint32_t>(entry_size(bytes, 32).value() / 8);

  WordInfoData out;
  // A full read: split A, stored as a repeat, takes B's {3}.
  ASSERT_TRUE(read_word_info_into(bytes, 4, InfoSubset{}, out));
  EXPECT_EQ(out.splits_a, (std::vector<uint32_t>{3}));
  // Every list but no user data: the lists decode the same way.
  ASSERT_TRUE(read_word_info_into(bytes, 4, InfoSubset{InfoSubset::kAll & ~InfoSubset::kUserData}, out));
  EXPECT_EQ(out.splits_c, (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(out.splits_b, (std::vector<uint32_t>{3}));
  EXPECT_EQ(out.splits_a, (std::vector<uint32_t>{3}));
  EXPECT_EQ(out.word_structure, (std::vector<uint32_t>{4}));
  EXPECT_EQ(out.synonym_group_ids, (std::vector<uint32_t>{9}));
  // The "u" left by the previous full read is cleared, because this subset leaves user data out.
  EXPECT_EQ(out.user_data, "");
  // Header fields only, into the same storage: nothing of the first entry may survive.
  ASSERT_TRUE(read_word_info_into(bytes, plain_pointer, InfoSubset{InfoSubset::kPosId}, out));
  EXPECT_EQ(out.pos_id, 6);
  EXPECT_EQ(out.headword, StringPtr{});
  EXPECT_EQ(out.normalized_form_word_id, 0u);
  EXPECT_TRUE(out.splits_c.empty() && out.splits_b.empty() && out.splits_a.empty());
  EXPECT_TRUE(out.word_structure.empty() && out.synonym_group_ids.empty() && out.user_data.empty());
  // The normalized form widens to the headword again; this subset leaves out every list and the
  // user data, so they stay empty.
  ASSERT_TRUE(read_word_info_into(bytes, 4, InfoSubset{InfoSubset::kNormalizedForm | InfoSubset::kPosId}, out));
  EXPECT_EQ(out.pos_id, 5);
  EXPECT_EQ(out.headword, (StringPtr{1, 1}));
  EXPECT_TRUE(out.splits_c.empty() && out.synonym_group_ids.empty() && out.user_data.empty());
}

TEST(WordInfoTest, ReadFailures) {
  Entry e;
  e.splits_b = e.splits_a = e.word_structure = std::vector<uint32_t>{};
  auto bytes = testing::entries_part({e});
  // One 32-byte entry makes a 64-byte part ending at pointer 8; pointer 9 lies beyond it and is
  // reported as an invalid id.
  const auto beyond = read_word_info(bytes, 9, InfoSubset{});
  ASSERT_FALSE(beyond);
  EXPECT_EQ(beyond.error().display(), "Invalid data format: invalid word info entry id: 9 at line 0");
  // A pointer inside the part whose entry runs past its end, whatever the fields asked for.
  EXPECT_EQ(read_word_info(bytes, 7, InfoSubset{}).error().kind(), ErrorKind::BinaryParseError);
  EXPECT_EQ(read_word_info(bytes, 7, InfoSubset{InfoSubset::kPosId}).error().kind(), ErrorKind::BinaryParseError);
  {
    // The header fits but the stored lists do not.
    Entry long_lists = e;
    long_lists.splits_c = {1, 2, 3, 4};
    auto cut = testing::entries_part({long_lists});
    // Four list values need 16 bytes after the 32-byte header, and cutting at 32 + 40 leaves only
    // 8 of them.
    cut.resize(32 + 40);
    // Even a header-only subset fails: the whole entry must fit, not just the fields read.
    for (const uint32_t bits : {InfoSubset::kPosId, InfoSubset::kSurface | InfoSubset::kIndexFormLength, InfoSubset::kAll}) {
      const auto info = read_word_info(cut, 4, InfoSubset{bits});
      ASSERT_FALSE(info) << bits;
      EXPECT_EQ(info.error().kind(), ErrorKind::BinaryParseError) << bits;
    }
  }

  Entry bad_user_data = e;
  bad_user_data.user_data = "ab";
  bytes = testing::entries_part({bad_user_data});
  bytes[32 + 34] = 0x00;  // second unit becomes U+DC00 ...
  bytes[32 + 35] = 0xDC;  // ... an unpaired low surrogate
  EXPECT_EQ(read_word_info(bytes, 4, InfoSubset{}).error().kind(), ErrorKind::InvalidUtf16InBinary);
  EXPECT_TRUE(read_word_info(bytes, 4, InfoSubset{InfoSubset::kPosId}));  // user data not asked for
}

TEST(WordInfoTest, LoadWalkRejectsCorruptEntries) {
  Entry e;
  e.splits_b = e.splits_a = e.word_structure = std::vector<uint32_t>{};
  const auto good = testing::entries_part({e, e});
  struct Case {
    const char* name;
    size_t byte;  // byte of the second entry (offset 64) to overwrite
    uint8_t value;
    std::string message;
  };
  // Entry bytes 26 and 30 hold the C-list and synonym counts, and byte 31 holds the user-data
  // flag. A count of 128 or a flag of 2 is rejected, and a count of 1 or a set flag on the last
  // entry reaches past the part's end. Each case fails at the damaged entry's offset, 64.
  const Case cases[] = {
      {"user-data flag 2", 31, 2, "failed to load word info entry size at byte offset 64"},
      {"count_c 128", 26, 128, "failed to load word info entry size at byte offset 64"},
      {"synonyms 128", 30, 128, "failed to load word info entry size at byte offset 64"},
      {"list past the end", 26, 1, "failed to load word info entry size at byte offset 64"},
      {"user data past the end", 31, 1, "failed to load word info entry size at byte offset 64"},
  };
  EXPECT_TRUE(validate_entries(good, 2));
  for (const Case& c : cases) {
    auto bytes = good;
    bytes[64 + c.byte] = c.value;
    const auto status = validate_entries(bytes, 2);
    ASSERT_FALSE(status) << c.name;
    EXPECT_EQ(status.error().kind(), ErrorKind::WordInfo) << c.name;
    EXPECT_EQ(status.error().display(), c.message) << c.name;
  }
  // Asking for a third entry fails at 96, the end of two 32-byte entries that start at 32.
  EXPECT_EQ(validate_entries(good, 3).error().display(), "failed to load word info entry size at byte offset 96");
  // 40 bytes hold only 8 of the first entry's 32, so the first entry already fails.
  EXPECT_EQ(validate_entries(std::span(good).first(40), 1).error().display(),
            "failed to load word info entry size at byte offset 32");

  Entry negative_user_data = e;
  negative_user_data.user_data = "abc";
  // An entry with user data is sized by its unit count; the walk goes on after it.
  EXPECT_TRUE(validate_entries(testing::entries_part({e, negative_user_data, e}), 3));
  auto bytes = testing::entries_part({negative_user_data});
  bytes[32 + 33] |= 0x80;  // sign bit of the unit count
  EXPECT_EQ(validate_entries(bytes, 1).error().display(), "failed to load word info entry size at byte offset 32");

  // An offset must be a multiple of 8 to name an entry, and 36 is not. An offset of 0x80000000 is
  // refused as too large.
  EXPECT_EQ(entry_size(good, 36).error().display(), "word info entry id at byte offset 36 is not aligned");
  EXPECT_EQ(entry_size(good, 0x80000000ull).error().display(),
            "word info entry id at byte offset 2147483648 is too large");
}

// The walk over a whole part entry by entry with the exact checks: what validate_entries must
// answer, however it gets there.
std::string walk_each_entry(std::span<const uint8_t> bytes, uint32_t count) {
  // Steps one entry at a time: the first error's text is the answer, and a false from next() means
  // all count entries fitted.
  EntryWalk walk(bytes, count);
  uint32_t pointer = 0;
  while (true) {
    const Result<bool> more = walk.next(pointer);
    if (!more) return more.error().display();
    if (!*more) return "ok";
  }
}

std::string validate(std::span<const uint8_t> bytes, uint32_t count) {
  const Status status = validate_entries(bytes, count);
  // Both checks reduce to the same string, so a test can compare them with one equality.
  return status ? "ok" : status.error().display();
}

// A part large enough for the walk to run ahead from guessed places in it: mostly headers
// alone, with split lists, repeated lists, synonyms and user data among them.
std::vector<uint8_t> large_entries_part(std::vector<uint32_t>& pointers) {
  // Filler values vary per entry. Every 7th entry stores a C list with B, A and the structure as
  // repeats, every 5th has a synonym, and every 53rd has user data of i % 9 characters, which is
  // empty when i % 9 is 0.
  std::vector<Entry> entries(3000);
  for (size_t i = 0; i < entries.size(); ++i) {
    Entry& e = entries[i];
    e.left_id = e.right_id = static_cast<int16_t>(i % 1300);
    e.cost = static_cast<int16_t>(i * 7);
    e.pos_id = static_cast<uint16_t>(i % 90);
    e.headword = e.reading = static_cast<uint32_t>(i * 2654435761u);
    e.normalized = e.dictionary_form = static_cast<uint32_t>(i);
    e.index_form_length = static_cast<uint16_t>(i % 30);
    e.splits_b = e.splits_a = e.word_structure = std::vector<uint32_t>{};
    if (i % 7 == 0) {
      e.splits_c = {1, 2, 3};
      e.splits_b = e.splits_a = e.word_structure = std::nullopt;
    }
    if (i % 5 == 0) e.synonyms = {9};
    if (i % 53 == 0) e.user_data = std::string(i % 9, 'x');
  }
  return testing::entries_part(entries, &pointers);
}

TEST(WordInfoTest, LoadWalkOfALargePartAnswersAsTheEntryByEntryWalk) {
  std::vector<uint32_t> pointers;
  const std::vector<uint8_t> good = large_entries_part(pointers);
  const auto count = static_cast<uint32_t>(pointers.size());
  // The part must reach 64 KiB so that the cut at 1 << 16 below falls inside it.
  ASSERT_GE(good.size(), 1u << 16);
  // Validating fewer entries than are stored succeeds, including zero entries.
  for (const uint32_t n : {count, count - 1, count / 3, uint32_t{1}, uint32_t{0}}) {
    EXPECT_EQ(validate(good, n), "ok") << n;
  }
  // One entry more than are stored fails at the part's end, where that entry would start.
  EXPECT_EQ(validate(good, count + 1), "failed to load word info entry size at byte offset " + std::to_string(good.size()));

  // Damaged count bytes and user-data flags (each entry's bytes 26 to 31) at random entries, at
  // the entries around each quarter of the part and at the last one; and parts cut short.
  std::mt19937 random(7);
  std::vector<size_t> damaged;
  for (int i = 0; i < 150; ++i) damaged.push_back(random() % pointers.size());
  for (size_t quarter = 1; quarter < 4; ++quarter) {
    // Each quarter's byte offset divided by 8 becomes a pointer, and lower_bound finds the first
    // entry at or past it; the four entries from two before it are damaged.
    const size_t at = std::lower_bound(pointers.begin(), pointers.end(), good.size() / 4 * quarter / 8) - pointers.begin();
    for (size_t k = at - 2; k < at + 2; ++k) damaged.push_back(k);
  }
  damaged.push_back(pointers.size() - 1);
  size_t failures = 0;
  for (const size_t index : damaged) {
    for (int trial = 0; trial < 3; ++trial) {
      std::vector<uint8_t> bytes = good;
      // One random byte among entry bytes 26 to 31 gets a random value. The plain walk's answer,
      // ok or an error text, is what validate must return.
      bytes[entry_offset_of(pointers[index]) + 26 + random() % 6] = static_cast<uint8_t>(random());
      const std::string expected = walk_each_entry(bytes, count);
      failures += expected != "ok";
      ASSERT_EQ(validate(bytes, count), expected) << "entry " << index;
    }
  }
  EXPECT_GT(failures, 100u);  // most damage is caught, by both walks
  // Parts cut eight bytes short, at half size and at 64 KiB must pass or fail the same way in both
  // checks.
  for (const size_t cut : {good.size() - 8, good.size() / 2, size_t{1} << 16}) {
    const auto part = std::span(good).first(cut);
    ASSERT_EQ(validate(part, count), walk_each_entry(part, count)) << cut;
  }
  // The good entries followed by noise, and a part of zero bytes (headers alone, all of them).
  std::vector<uint8_t> noisy = good;
  for (size_t i = noisy.size() / 2; i < noisy.size(); ++i) noisy[i] = static_cast<uint8_t>(random());
  EXPECT_EQ(validate(noisy, count), walk_each_entry(noisy, count));
  // 128 KiB of zeros holds (131072 − 32) / 32 = 4095 bare headers after the first 32 bytes; a
  // 4096th would start at 131072, the end of the part.
  const std::vector<uint8_t> zeros(1 << 17);
  EXPECT_EQ(validate(zeros, 4095), "ok");
  EXPECT_EQ(validate(zeros, 4096), "failed to load word info entry size at byte offset 131072");
}

}  // namespace
}  // namespace varezuzad::dic
