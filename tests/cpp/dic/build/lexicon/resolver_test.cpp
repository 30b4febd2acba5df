/*
 * Tests resolve_entries, which turns a LexiconCollector's raw entries into ResolvedEntry values
 * that each carry a pointer. The same call maps every split and form reference to a pointer.
 * References may be numeric, U-prefixed, spelled as headword,POS,reading, or given by
 * reference_id. A split list of two or more parts must cover the word's index form in bytes and at
 * character bounds. A normalized form with no matching entry gets one synthesized entry, shared by
 * all who name it. The second argument is added to every pointer, and an optional
 * SystemLexiconIndex lets user entries point into a system dictionary. Fixture reads the CSV and
 * then resolves it.
 */
#include "dic/build/lexicon/resolver.h"

#include <gtest/gtest.h>

#include "dic/build/build_error.h"
#include "dic/build/lexicon/lexicon_reader.h"

namespace varezuzad::build {
namespace {

// Legacy rows: index form, POS texts and reading vary; splits A given.
std::string row(const std::string& surface, const std::string& reading, const std::string& normalized = "*",
                const std::string& split_a = "*", const std::string& reference_id = "") {
  // Quotes values that hold commas, such as a spelled split reference.
  auto quote = [](const std::string& v) { return v.find(',') == std::string::npos ? v : "\"" + v + "\""; };
  // Gives 22 fields, or 23 when a reference id follows: the reference lands in column 22
  // (REFERENCE_ID), and POS_ID at 21 stays empty.
  return surface + ",1,1,10," + surface + ",名詞,一般,*,*,*,*," + reading + "," + quote(normalized) + ",*,C," +
         quote(split_a) + ",*,*,*,,," + (reference_id.empty() ? "" : ",") + reference_id + "\n";
}

struct Fixture {
  LexiconCollector collector;
  Result<Resolution> resolution = Resolution{};

  explicit Fixture(const std::string& csv, const SystemLexiconIndex* system = nullptr) {
    auto rows = read_lexicon_csv(csv, "lex.csv", {}, collector);
    EXPECT_TRUE(rows) << rows.error().display();
    // Without a system index the base is 0; with one, user pointers start at 0x10000000.
    resolution = resolve_entries(collector, system == nullptr ? 0 : 0x10000000u, system);
  }
  const ResolvedEntry& entry(size_t i) const { return resolution->entries.at(i); }
  std::vector<uint32_t> splits_a(size_t i) const {
    // Maps the source raw entry's split A list through the resolution, giving one pointer per
    // item.
    const auto pointers = resolution->pointers(collector.entries.at(entry(i).source).splits_a);
    return {pointers.begin(), pointers.end()};
  }
};

TEST(ResolverTest, NumericAndSpelledReferencesBecomePointers) {
  // Entry 0 is 32 bytes: pointer 4. Entries 1 and 2 have two split items: 40 bytes each.
  Fixture f(row("東京", "トウキョウ") + row("東京都", "トウキョウト", "*", "0/3") +
            row("東京東京都", "トウキョウトウキョウト", "*", "東京,0,トウキョウ/東京都,0,トウキョウト") + row("都", "ト"));
  ASSERT_TRUE(f.resolution) << f.resolution.error().display();
  // The first entry starts at byte 32 and pointers are byte offsets divided by 8: 32/8 = 4, 64/8 =
  // 8, (64 + 40)/8 = 13, (104 + 40)/8 = 18.
  EXPECT_EQ(f.entry(0).pointer, 4u);
  EXPECT_EQ(f.entry(1).pointer, 8u);
  EXPECT_EQ(f.entry(2).pointer, 13u);
  EXPECT_EQ(f.entry(3).pointer, 18u);
  EXPECT_EQ(f.splits_a(1), (std::vector<uint32_t>{4, 18}));
  EXPECT_EQ(f.splits_a(2), (std::vector<uint32_t>{4, 8}));
  EXPECT_EQ(f.entry(3).normalized_form, f.entry(3).pointer);  // its own form
  EXPECT_EQ(f.entry(3).dictionary_form, f.entry(3).pointer);
  // Counts the four split items of entries 1 and 2; the own normalized and dictionary forms add
  // nothing.
  EXPECT_EQ(f.resolution->references, 4u);
}

TEST(ResolverTest, AllOwnReferencesCountZero) {
  Fixture f(row("東京", "トウキョウ") + row("京都", "キョウト"));
  ASSERT_TRUE(f.resolution);
  EXPECT_EQ(f.resolution->references, 0u);
}

TEST(ResolverTest, SpelledReferenceNamesTheEarliestMatch) {
  // Rows 0 and 1 are identical, and the spelled reference picks row 0.
  Fixture f(row("東京", "トウキョウ") + row("東京", "トウキョウ") + row("都", "ト", "*", "東京,0,トウキョウ"));
  ASSERT_TRUE(f.resolution);
  EXPECT_EQ(f.splits_a(2), std::vector<uint32_t>{f.entry(0).pointer});
}

TEST(ResolverTest, ReferenceIdMustMatchItsEntry) {
  // r1 names the first row, whose reading differs; the second row would match by spelling.
  Fixture f(row("東京", "トーキョー", "*", "*", "r1") + row("東京", "トウキョウ") +
            row("都", "ト", "*", "東京,0,トウキョウ,r1"));
  ASSERT_FALSE(f.resolution);
  EXPECT_EQ(f.resolution.error().display(), "lex.csv:3\tSplit reference 東京,名詞,一般,*,*,*,*,トウキョウ,r1 was incorrect");
  Fixture ok(row("東京", "トウキョウ", "*", "*", "r1") + row("都", "ト", "*", "東京,0,トウキョウ,r1"));
  ASSERT_TRUE(ok.resolution) << ok.resolution.error().display();
  EXPECT_EQ(ok.splits_a(1), std::vector<uint32_t>{4});
}

TEST(ResolverTest, UnresolvableReferencesFail) {
  const struct {
    std::string csv;
    std::string message;
  } cases[] = {
      // Each names the file and line of the row holding the reference.
      {row("東京", "トウキョウ", "*", "U0"), "lex.csv:1\tSplit reference 268435456 was incorrect"},
      {row("東京", "トウキョウ") + "\n" + row("都", "ト", "*", "2"), "lex.csv:3\tSplit reference 2 was incorrect"},
      {row("東京", "トウキョウ", "東京,0,トーキョー"),
       "lex.csv:1\tSplit reference 東京,名詞,一般,*,*,*,*,トーキョー was incorrect"},
      {row("東京", "トウキョウ", "*", "*", "r1") + row("京都", "キョウト", "*", "*", "r1"),
       "lex.csv:2\tInvalid word split duplicated reference_id: r1"},
  };
  for (const auto& c : cases) {
    Fixture f(c.csv);
    ASSERT_FALSE(f.resolution) << c.csv;
    EXPECT_EQ(f.resolution.error().display(), c.message);
  }
}

// Lengths are UTF-8 bytes: 東京 is 6 and 東京都 is 9. The one-byte "a" as the first part of あい ends
// inside あ's three bytes.
TEST(ResolverTest, SplitPartsMustCoverTheWordAlongItsCharacters) {
  const struct {
    std::string csv;
    std::string message;
  } cases[] = {
      {row("a", "エー") + row("あい", "アイ", "*", "0/1"),
       "lex.csv:2\tInvalid word split A of あい: part 1 ends inside a character"},
      {row("東京", "トウキョウ") + row("東京都", "トウキョウト", "*", "0/0"),
       "lex.csv:2\tInvalid word split A of 東京都: its parts' index forms are 6 + 6 bytes long, the word's 9"},
      {row("東京", "トウキョウ") + row("東京東京都", "トウキョウトウキョウト", "*", "0/0"),
       "lex.csv:2\tInvalid word split A of 東京東京都: its parts' index forms are 6 + 6 bytes long, the word's 15"},
      {row("東京", "トウキョウ") + "東京東京,1,1,10,東京東京,名詞,一般,*,*,*,*,トウキョウトウキョウ,*,*,C,*,0/2,*\n" +
           row("東", "ヒガシ"),
       "lex.csv:2\tInvalid word split B of 東京東京: its parts' index forms are 6 + 3 bytes long, the word's 12"},
  };
  for (const auto& c : cases) {
    Fixture f(c.csv);
    ASSERT_FALSE(f.resolution) << c.csv;
    EXPECT_EQ(f.resolution.error().display(), c.message);
  }
  // One part stands for the whole word whatever its length; parts that add up pass.
  Fixture single(row("東京", "トウキョウ") + row("東京都", "トウキョウト", "*", "0"));
  EXPECT_TRUE(single.resolution) << single.resolution.error().display();
  Fixture whole(row("東京", "トウキョウ") + row("東京東京", "トウキョウトウキョウ", "*", "0/0"));
  EXPECT_TRUE(whole.resolution) << whole.resolution.error().display();
}

// No row has headword 東京, so rows 0 and 1 both point at one entry appended as index 3, which takes
// row 0's POS and reading.
TEST(ResolverTest, UnknownNormalizedFormsShareOneSynthesizedEntry) {
  Fixture f(row("とうきょう", "トウキョウ", "東京") + row("トウキョウ", "トウキョウ", "東京", "0") +
            row("京都", "キョウト", "京都"));
  ASSERT_TRUE(f.resolution) << f.resolution.error().display();
  ASSERT_EQ(f.resolution->entries.size(), 4u);
  const ResolvedEntry& made = f.entry(3);
  EXPECT_TRUE(made.synthesized);
  EXPECT_EQ(f.collector.text(made.synthesized_headword), "東京");
  EXPECT_EQ(made.source, 0u);  // POS and reading of the first entry that named it
  // After the last lexicon entry: 32 + 32 + 40 + 32 bytes.
  EXPECT_EQ(made.pointer, (32u + 32 + 40 + 32) / 8);
  EXPECT_EQ(made.normalized_form, made.pointer);
  EXPECT_EQ(made.dictionary_form, made.pointer);
  EXPECT_EQ(f.entry(0).normalized_form, made.pointer);
  EXPECT_EQ(f.entry(1).normalized_form, made.pointer);
  EXPECT_EQ(f.entry(2).normalized_form, f.entry(2).pointer);  // its own headword
}

class FakeSystem : public SystemLexiconIndex {
 public:
  // Five system entries, numbered 0 to 4, with word ids 100 + n.
  size_t entry_count() const override { return 5; }
  uint32_t word_id_at(size_t n) const override { return static_cast<uint32_t>(100 + n); }
  std::optional<uint32_t> find_headword(std::string_view headword) const override {
    return headword == "東京" ? std::optional<uint32_t>(200) : std::nullopt;
  }
  std::optional<uint32_t> find_word(std::string_view headword, uint16_t, std::string_view) const override {
    return headword == "大阪" ? std::optional<uint32_t>(300) : std::nullopt;
  }
  std::optional<uint32_t> find_reference(std::string_view id, std::string_view, uint16_t,
                                         std::string_view) const override {
    return id == "sys" ? std::optional<uint32_t>(400) : std::nullopt;
  }
  // Empty index forms: a user word's split may name any of these beside its own parts.
  std::optional<size_t> index_form_length(uint32_t) const override { return 0; }
};

TEST(ResolverTest, UserDictionaryReferencesReachTheSystemDictionary) {
  FakeSystem system;
  // "3" is system entry 3, giving 103. U0 is this user entry at 0x10000004. 大阪 is found by
  // spelling (300) and "sys" by reference id (400). The normalized form 東京 is found by headword
  // (200).
  Fixture f(row("とうきょう", "トウキョウ", "東京", "3/U0/大阪,0,オオサカ/x,0,y,sys"), &system);
  ASSERT_TRUE(f.resolution) << f.resolution.error().display();
  EXPECT_EQ(f.entry(0).pointer, 0x10000004u);
  EXPECT_EQ(f.splits_a(0), (std::vector<uint32_t>{103, 0x10000004u, 300, 400}));
  EXPECT_EQ(f.entry(0).normalized_form, 200u);
  // "5" is beyond the five system entries, so resolution fails.
  Fixture beyond(row("a", "a", "*", "5"), &system);
  EXPECT_FALSE(beyond.resolution);
}

}  // namespace
}  // namespace varezuzad::build
