/*
 * Stacks a fixture system dictionary and user dictionaries into a LexiconSet. It then checks
 * lookup order and word ids made of a 4-bit dictionary index above a 28-bit entry pointer. It also
 * checks the rewriting of user POS ids and in-entry word ids to absolute ones, the error for each
 * corrupt id or string, the fifteen-dictionary limit, entry iteration and open-cost assignment.
 * stack follows a fixed order: each append gets the POS count reached so far, and only then does
 * the grammar take that dictionary's POS.
 */
#include "dic/lexicon_set.h"

#include <gtest/gtest.h>

#include "dic/dictionary_fixture.h"
#include "dic/lexicon/open_costs.h"
#include "dic/lexicon/strings_cache.h"
#include "dic/loaded_dictionary.h"

namespace varezuzad::dic {
namespace {

using testing::DictionarySpec;
using testing::Entry;

// Left and right id 1 fit the 2x2 matrix of the system spec, and every split list is present but
// empty.
Entry entry(int16_t cost = 10, uint16_t pos_id = 0) {
  Entry e;
  e.left_id = 1;
  e.right_id = 1;
  e.cost = cost;
  e.pos_id = pos_id;
  e.splits_b = e.splits_a = e.word_structure = std::vector<uint32_t>{};
  return e;
}

// Only the system spec carries a matrix, which LexiconSet::create needs. POS entries are named by
// index so each one is distinct.
DictionarySpec dictionary(bool system, std::vector<testing::Word> words, size_t pos_count) {
  DictionarySpec spec;
  if (system) {
    spec.matrix_sizes = {{2, 2}};
    spec.costs = {0, 0, 0, 0};
  } else {
    spec.header.signature = "";
    spec.header.reference = "sig";
  }
  for (size_t i = 0; i < pos_count; ++i) spec.pos.push_back(testing::pos6("品詞" + std::to_string(i)));
  spec.words = std::move(words);
  return spec;
}

// Holds the loaded dictionaries, the grammar extended with every user POS list, and the set built
// from them. stack fills in set after the grammar is copied.
struct LoadedSet {
  std::vector<LoadedDictionary> dictionaries;
  Grammar grammar;
  std::optional<LexiconSet> set;
};

// Loads a system dictionary and user dictionaries and stacks them as the assembly does.
LoadedSet stack(std::vector<DictionarySpec> specs) {
  LoadedSet out;
  for (size_t i = 0; i < specs.size(); ++i) {
    auto file = DictionaryFile::from_bytes(specs[i].file());
    auto loaded = i == 0 ? load_system_dictionary(file) : load_user_dictionary(file);
    EXPECT_TRUE(loaded) << loaded.error().display();
    out.dictionaries.push_back(std::move(*loaded));
  }
  // The system grammar is copied first, so its matrix and its POS lead the combined list.
  out.grammar = out.dictionaries[0].grammar;
  out.set = LexiconSet::create(out.dictionaries[0].lexicon, out.grammar).value();
  for (size_t i = 1; i < out.dictionaries.size(); ++i) {
    // pos_count() here is the count before this dictionary, which append takes as its POS offset.
    // Appending the POS list first would shift every id by the dictionary's own count.
    EXPECT_TRUE(out.set->append(out.dictionaries[i].lexicon, out.grammar.pos_count(),
                                out.dictionaries[i].grammar.pos_count()));
    out.grammar.append_pos(out.dictionaries[i].grammar.pos_list());
  }
  return out;
}

std::vector<std::pair<uint32_t, uint32_t>> lookup(const LexiconSet& set, const std::string& text) {
  std::vector<std::pair<uint32_t, uint32_t>> out;
  auto it = set.lookup({reinterpret_cast<const uint8_t*>(text.data()), text.size()}, 0);
  LexiconMatch m;
  while (it.next(m).value()) out.push_back({m.word_id, m.end});
  return out;
}

TEST(LexiconSetTest, LookupVisitsNewestDictionaryFirst) {
  auto s = stack({dictionary(true, {{"東", "東", "ヒガシ", entry()}, {"東京", "東京", "トウキョウ", entry()}}, 2),
                  dictionary(false, {{"東京", "東京", "トーキョー", entry()}}, 0),
                  dictionary(false, {{"東京", "東京", "とうきょう", entry()}, {"東京都", "東京都", "", entry()}}, 0)});
  using V = std::vector<std::pair<uint32_t, uint32_t>>;
  // Entries of 32 bytes: pointers 4, 8, ...
  EXPECT_EQ(lookup(*s.set, "東京都"),
            (V{{0x20000004, 6}, {0x20000008, 9}, {0x10000004, 6}, {0x00000004, 3}, {0x00000008, 6}}));
  // The lookup lists the newest dictionary first, and within one dictionary the shorter matches
  // first (end 6 before 9). 0x20000008 is that dictionary's 東京都, with entry()'s left 1, right 1
  // and cost 10.
  EXPECT_EQ(s.set->word_params(WordId(0x20000008)).value(), (WordParam{1, 1, 10}));
  // Errors show (dictionary, pointer): dictionary 3 does not exist, and pointer 1024 lies past
  // dictionary 1's entries.
  EXPECT_EQ(s.set->word_params(WordId(0x30000004)).error().display(), "Invalid word id: (3, 4)");
  EXPECT_EQ(s.set->word_params(WordId(0x10000400)).error().display(), "Invalid word id: (1, 1024)");
  // Top nibble 15 is displayed as dictionary -1, and word_info refuses an OOV id as well.
  EXPECT_EQ(s.set->word_info(WordId(0xF0000003), InfoSubset{}).error().display(), "Invalid word id: (-1, 3)");
  EXPECT_EQ(s.set->word_info(WordId::oov(3), InfoSubset{}).error().kind(), ErrorKind::InvalidWordId);
}

TEST(LexiconSetTest, UserIdsBecomeAbsolute) {
  Entry user_entry = entry(10, /*pos_id=*/3);  // num_system_pos + 1: the user dictionary's second POS
  // Ids with dictionary 1 name the user dictionary's own entries and are rewritten to whatever
  // index it gets in the set. Dictionary 0 ids keep pointing at the system.
  user_entry.splits_c = {0x10000005, 0x00000005};
  user_entry.splits_b = std::nullopt;  // same as C
  user_entry.splits_a = std::vector<uint32_t>{0x10000005, 0x00000005};
  user_entry.normalized = 0x10000004;  // itself
  user_entry.dictionary_form = 0x00000004;  // a system word
  Entry low_pos = entry(10, /*pos_id=*/1);   // a system POS used by a user word
  auto s = stack({dictionary(true, {{"a", "a", "", entry()}}, 2),
                  dictionary(false, {{"b", "b", "ビ", user_entry}, {"c", "c", "", low_pos}}, 3),
                  dictionary(false, {{"b", "b", "ビ", user_entry}, {"c", "c", "", low_pos}}, 2)});
  // 2 system POS, plus 3 and 2 from the user dictionaries.
  ASSERT_EQ(s.grammar.pos_count(), 7u);

  const auto in_first = s.set->word_info(WordId(0x10000004), InfoSubset{}).value();
  EXPECT_EQ(in_first.pos_id, 3);  // offset 2 - num_system_pos 2
  EXPECT_EQ(in_first.splits_a, (std::vector<uint32_t>{0x10000005, 0x00000005}));

  const auto in_second = s.set->word_info(WordId(0x20000004), InfoSubset{}).value();
  // The second user dictionary starts at POS offset 5, so stored 3 becomes 3 + 5 - 2 = 6.
  EXPECT_EQ(in_second.pos_id, 2 + 3 + 1);
  EXPECT_EQ(in_second.splits_c, (std::vector<uint32_t>{0x20000005, 0x00000005}));
  EXPECT_EQ(in_second.splits_b, in_second.splits_c);
  EXPECT_EQ(in_second.splits_a, (std::vector<uint32_t>{0x20000005, 0x00000005}));
  EXPECT_EQ(in_second.normalized_form_word_id, 0x20000004u);
  EXPECT_EQ(in_second.dictionary_form_word_id, 0x00000004u);
  // The first entry spans six 8-byte units, so the next pointer is 4 + 6 = 10. Its stored POS 1 is
  // below the system count and is kept as it is.
  EXPECT_EQ(s.set->word_info(WordId(0x2000000A), InfoSubset{}).value().pos_id, 1);  // after a 48-byte entry

  StringsCache cache;
  const WordId id(0x20000004);
  EXPECT_EQ(cache.normalized_form(*s.set, id, in_second).value(), "b");
  EXPECT_EQ(cache.dictionary_form(*s.set, id, in_second).value(), "a");  // read from the system strings
  EXPECT_EQ(cache.headword(*s.set, id, in_second).value(), "b");

  // Entry data decoded without the pointers and form ids (a narrow analysis subset): the forms
  // come from the word's own entry all the same.
  const auto pos_only = s.set->word_info(id, InfoSubset{InfoSubset::kPosId}).value();
  ASSERT_EQ(pos_only.normalized_form_word_id, 0u);
  StringsCache narrow;
  EXPECT_EQ(narrow.normalized_form(*s.set, id, pos_only).value(), "b");
  EXPECT_EQ(narrow.dictionary_form(*s.set, id, pos_only).value(), "a");
  EXPECT_EQ(narrow.reading_form(*s.set, id, pos_only).value(), "ビ");
  StringsCache headword_first;
  EXPECT_EQ(headword_first.headword(*s.set, id, pos_only).value(), "b");
}

TEST(LexiconSetTest, PosIdsBeyondTheTableAreRefused) {
  // System POS 0..1; the user dictionary adds two more (absolute 2..3, stored as 2..3 too).
  auto s = stack({dictionary(true, {{"a", "a", "", entry(10, 1)}, {"x", "x", "", entry(10, 2)}}, 2),
                  dictionary(false, {{"b", "b", "", entry(10, 3)}, {"y", "y", "", entry(10, 4)}}, 2)});
  EXPECT_EQ(s.set->word_info(WordId(0x00000004), InfoSubset{}).value().pos_id, 1);
  EXPECT_EQ(s.set->word_info(WordId(0x10000004), InfoSubset{}).value().pos_id, 3);
  // The system's stored 2 is past its two POS, and the user's stored 4 is local index 2, past its
  // own two, so both words' info is refused.
  for (const char* word : {"x", "y"}) {
    const uint32_t corrupt = lookup(*s.set, word).front().first;
    const auto info = s.set->word_info(WordId(corrupt), InfoSubset{});
    ASSERT_FALSE(info) << std::hex << corrupt;
    EXPECT_EQ(info.error().kind(), ErrorKind::InvalidPartOfSpeech);
  }
}

TEST(LexiconSetTest, CorruptFormsFailWithTheirMessages) {
  Entry bad = entry();
  bad.normalized = 0x000FFFFF;      // no such entry
  bad.dictionary_form = 0x00000008; // an entry whose headword pointer is broken (patched below)
  auto spec = dictionary(true, {{"a", "a", "ア", bad}, {"b", "b", "", entry()}}, 1);
  std::vector<uint32_t> pointers;
  auto bytes = spec.file(&pointers);
  const auto description = parse_description(bytes).value();
  const auto entries = find_part(description, DictPart::Entries, bytes.size()).value();
  const uint32_t broken = (3u << 27) | 1000;  // 3 units at offset 1000: outside the Strings part
  // Overwrites, little-endian, the 32-bit fields at bytes 8 and 12 of the second entry. Pointers
  // count 8-byte units. The checks below read these fields as b's headword and reading.
  for (int b = 0; b < 4; ++b) bytes[entries.first + pointers[1] * 8 + 8 + b] = static_cast<uint8_t>(broken >> (8 * b));
  for (int b = 0; b < 4; ++b) bytes[entries.first + pointers[1] * 8 + 12 + b] = static_cast<uint8_t>(broken >> (8 * b));
  auto loaded = load_system_dictionary(DictionaryFile::from_bytes(bytes)).value();
  auto set = LexiconSet::create(loaded.lexicon, loaded.grammar).value();

  // Word 4's reading is intact. Its normalized form names a missing entry and its dictionary form
  // names the patched entry, so each fails with its own message.
  const auto info = set.word_info(WordId(4), InfoSubset{}).value();
  StringsCache cache;
  EXPECT_EQ(cache.reading_form(set, WordId(4), info).value(), "ア");
  EXPECT_EQ(cache.normalized_form(set, WordId(4), info).error().display(), "WordInfo must exist for non-OOV word IDs");
  EXPECT_EQ(cache.dictionary_form(set, WordId(4), info).error().display(),
            "Dictionary form must exist for non-OOV word IDs");
  const auto other = set.word_info(WordId(8), InfoSubset{}).value();
  StringsCache other_cache;
  EXPECT_EQ(other_cache.headword(set, WordId(8), other).error().display(), "Headword must exist for non-OOV word IDs");
  EXPECT_EQ(other_cache.reading_form(set, WordId(8), other).error().display(),
            "Reading form must exist for non-OOV word IDs");

  // A prefilled cache answers from its stored strings, here even for an OOV id with empty info,
  // and a copy keeps them.
  const auto filled = StringsCache::filled("h", "r", "n", "d");
  StringsCache copy = filled;
  EXPECT_EQ(copy.dictionary_form(set, WordId::oov(0), WordInfoData{}).value(), "d");
}

TEST(LexiconSetTest, SetLimitsAndMissingMatrix) {
  auto s = stack({dictionary(true, {{"a", "a", "", entry()}}, 1), dictionary(false, {{"b", "b", "", entry()}}, 0)});
  const Lexicon& user = s.dictionaries[1].lexicon;
  // Thirteen more copies of the same user lexicon make fifteen dictionaries, with indexes 0 to 14.
  for (int i = 2; i <= 14; ++i) ASSERT_TRUE(s.set->append(user, 1, 0)) << i;
  EXPECT_EQ(s.set->size(), 15u);
  const auto sixteenth = s.set->append(user, 1, 0);
  ASSERT_FALSE(sixteenth);
  EXPECT_EQ(sixteenth.error().kind(), ErrorKind::LexiconSetError);
  EXPECT_EQ(sixteenth.error().subkind(), static_cast<int>(LexiconSetErrorKind::TooManyDictionaries));
  EXPECT_EQ(sixteenth.error().display(), "Lexicon error");
  EXPECT_EQ(lookup(*s.set, "b").front().first, 0xE0000004u);  // dictionary 14 answers first

  // The user grammar has no matrix, so it cannot start a set.
  EXPECT_EQ(LexiconSet::create(user, s.dictionaries[1].grammar).error().display(), "Connection matrix is missing");
  // The index must fit 4 bits (below 16) and the pointer 28 bits.
  EXPECT_EQ(make_word_id(16, 1).error().subkind(), static_cast<int>(LexiconSetErrorKind::TooLargeDictionaryId));
  EXPECT_EQ(make_word_id(1, 0x10000000).error().subkind(), static_cast<int>(LexiconSetErrorKind::TooLargeWordId));
  EXPECT_EQ(make_word_id(2, 9).value(), WordId(0x20000009));
}

TEST(LexiconSetTest, IterateEntriesVisitsIndexedEntriesOfEveryDictionary) {
  // The non-indexed entry (empty key) comes after the counted ones and is not visited.
  auto s = stack({dictionary(true, {{"a", "a", "", entry()}, {"b", "b", "", entry()}, {"", "z", "", entry()}}, 1),
                  dictionary(false, {{"c", "c", "", entry()}}, 0)});
  std::vector<uint32_t> ids;
  auto it = s.set->iterate_entries();
  WordId id;
  while (it.next(id).value()) ids.push_back(id.raw());
  // System entries at 4 and 8, then the user entry carrying its dictionary index. The third system
  // entry, which has the empty key, is skipped.
  EXPECT_EQ(ids, (std::vector<uint32_t>{4, 8, 0x10000004}));
}

TEST(OpenCostsTest, ComputesCostsOfOpenEntries) {
  // 1000 with 2 gives 960. Results beyond int16 clamp to -32768 and 32767.
  EXPECT_EQ(open_cost({1000, 2}), 960);
  EXPECT_EQ(open_cost({-40000, 1}), -32768);
  EXPECT_EQ(open_cost({40000, 0}), 32767);
  EXPECT_EQ(open_cost({0, 0}), 0);

  auto spec = dictionary(false, {{"x", "東京", "", entry(kOpenCost)}, {"y", "大阪", "", entry(77)},
                                 {"z", "京都", "", entry(kOpenCost)}}, 0);
  const auto bytes = spec.file();
  auto user = load_user_dictionary(DictionaryFile::from_bytes(bytes)).value();
  std::vector<std::string> analysed;
  // Only the two kOpenCost entries are analysed, in entry order and by headword. The result
  // replaces the cost in memory while the file bytes stay as they were.
  const auto status = assign_open_costs(user.lexicon, [&](std::string_view headword) -> Result<HeadwordAnalysis> {
    analysed.emplace_back(headword);
    return HeadwordAnalysis{headword == "東京" ? 1000 : -50000, 2};
  });
  ASSERT_TRUE(status) << status.error().display();
  EXPECT_EQ(analysed, (std::vector<std::string>{"東京", "京都"}));
  EXPECT_EQ(user.lexicon.word_params(4).cost, 960);
  EXPECT_EQ(user.lexicon.word_params(8).cost, 77);
  // -50000 with 2 clamps to -32768, and left_id stays 1.
  EXPECT_EQ(user.lexicon.word_params(12).cost, -32768);
  EXPECT_EQ(user.lexicon.word_params(12).left_id, 1);
  // The file's bytes keep the open marker.
  auto reloaded = load_user_dictionary(DictionaryFile::from_bytes(bytes)).value();
  EXPECT_EQ(reloaded.lexicon.word_params(4).cost, kOpenCost);

  // A failing analysis ends the assignment with that same error kind.
  const auto failing = assign_open_costs(reloaded.lexicon, [](std::string_view) -> Result<HeadwordAnalysis> {
    return fail(Error::simple(ErrorKind::EosBosDisconnect));
  });
  ASSERT_FALSE(failing);
  EXPECT_EQ(failing.error().kind(), ErrorKind::EosBosDisconnect);
}

}  // namespace
}  // namespace varezuzad::dic
