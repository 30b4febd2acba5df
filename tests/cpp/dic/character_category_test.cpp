/*
 * Tests the parsing of character category definitions and the lookup by code point. The embedded
 * default definition is checked for its boundary count, for sample code points, and for agreement
 * between the lookup and a binary search over the boundaries. Small hand-written definitions cover
 * ranges, comments, overlapping lines, CRLF, empty input and the exact error messages.
 * CategoryType::from_name is checked for exact, case-sensitive names.
 */
#include "dic/character_category.h"

#include <gtest/gtest.h>

#include "config/embedded_resources.h"

namespace varezuzad::dic {
namespace {

// On a parse error this fails the test and returns an empty table, so the callers still get a
// value.
CharacterCategory read_ok(std::string_view text) {
  auto table = CharacterCategory::read_character_definition(text);
  EXPECT_TRUE(table.has_value()) << (table ? "" : table.error().display());
  return table ? *table : CharacterCategory();
}

CharacterCategory default_table() {
  return read_ok(config::embedded_resource_bytes(config::EmbeddedResource::CharDef));
}

TEST(CharacterCategoryTest, DefaultFileSets) {
  const CharacterCategory table = default_table();
  // The number of boundaries in the embedded definition; editing that resource changes this count.
  EXPECT_EQ(table.boundaries().size(), 146u);
  struct Case {
    char32_t c;
    uint32_t bits;
  };
  const Case cases[] = {
      {U'A', CategoryType::kAlpha},
      {0x5B, CategoryType::kSymbol},
      {U' ', CategoryType::kSpace},
      {U'ア', CategoryType::kKatakana},
      {0x30A1, CategoryType::kKatakana | CategoryType::kNoOovBow},
      {0x3007, 0x10c},
      {0x3005, CategoryType::kSymbol | CategoryType::kKanji | CategoryType::kNoOovBow},
      {0x200C, 0xffffffff},
      {0x0300, 0x7fffffff},
      {0x4E00, CategoryType::kKanji | CategoryType::kKanjiNumeric},
      {0x1F600, CategoryType::kDefault},  // above every boundary
      {0x1F3FB, 0x7fffffff},              // above the BMP, inside a range
      {0x10FFFF, CategoryType::kDefault},
      {0x0000, CategoryType::kDefault},
  };
  // std::hex prints the failing code point in hexadecimal.
  for (const Case& c : cases) EXPECT_EQ(table.category_of(c.c).bits, c.bits) << std::hex << uint32_t(c.c);
}

TEST(CharacterCategoryTest, BmpTableAgreesWithBoundarySearch) {
  const CharacterCategory table = default_table();
  const auto& b = table.boundaries();
  for (char32_t c = 0; c < 0x10000; ++c) {
    // k counts the boundaries at or below c, so sets()[0] covers the code points below the first
    // boundary, and sets() holds one more entry than boundaries().
    const size_t k = std::upper_bound(b.begin(), b.end(), uint32_t(c)) - b.begin();
    ASSERT_EQ(table.category_of(c).bits, table.sets()[k]) << std::hex << uint32_t(c);
  }
}

TEST(CharacterCategoryTest, RangesCommentsAndOverlaps) {
  // Lines without a leading 0x, such as DEFAULT and x, are skipped. A range end without 0x is
  // still read as hex. A later single point overlapping a range ORs its type in. A hex number is
  // accepted as a type, here adding kUser1.
  const CharacterCategory table = read_ok(
      "# header\n"
      "DEFAULT 0 1 0\n"
      "0x0041..0x005A ALPHA # latin capitals\n"
      "0x30A1..30FA KATAKANA\n"
      "0x30A1 NOOOVBOW\n"
      "  0x0030 NUMERIC|SYMBOL 0x800\r\n"
      "x\n");
  EXPECT_EQ(table.category_of(U'A').bits, CategoryType::kAlpha);
  EXPECT_EQ(table.category_of(U'Z').bits, CategoryType::kAlpha);
  EXPECT_EQ(table.category_of(U'[').bits, CategoryType::kDefault);
  EXPECT_EQ(table.category_of(0x30A1).bits, CategoryType::kKatakana | CategoryType::kNoOovBow);
  EXPECT_EQ(table.category_of(0x30A2).bits, CategoryType::kKatakana);
  EXPECT_EQ(table.category_of(U'0').bits, CategoryType::kNumeric | CategoryType::kSymbol | CategoryType::kUser1);
}

TEST(CharacterCategoryTest, EmptyDefinitionIsAllDefault) {
  const CharacterCategory table = read_ok("# nothing\n\n");
  // With no boundaries, every code point, including those above the BMP, falls in the single
  // default set.
  EXPECT_TRUE(table.boundaries().empty());
  EXPECT_EQ(table.category_of(U'A').bits, CategoryType::kDefault);
  EXPECT_EQ(table.category_of(0x20000).bits, CategoryType::kDefault);
}

TEST(CharacterCategoryTest, Errors) {
  struct Case {
    const char* text;
    const char* display;
  };
  const Case cases[] = {
      {"#\n#\n#\n#\n#\n#\n#\n0x0041\n", "Invalid character category definition: Invalid format at line 7"},
      {"0x0041 LATIN\n", "Invalid character category definition: Invalid type LATIN at line 0"},
      {"0x0041 ALPHA|LATIN\n", "Invalid character category definition: Invalid type ALPHA|LATIN at line 0"},
      {"0x0041 0xZZ\n", "Invalid character category definition: Invalid type 0xZZ at line 0"},
      {"0x005A..0x0041 ALPHA\n", "Invalid character category definition: Invalid format at line 0"},
      {"\n0xD800 ALPHA\n", "Invalid character category definition: Invalid character U+D800 at line 1"},
      {"0x0041..0xD7FF ALPHA\n", "Invalid character category definition: Invalid character U+D800 at line 0"},
      {"0x0041..0x10FFFF ALPHA\n", "Invalid character category definition: Invalid character U+110000 at line 0"},
      {"0x110000 ALPHA\n", "Invalid character category definition: Invalid character U+110000 at line 0"},
      {"0xG1 ALPHA\n", "Parse Int Error"},
      {"0x ALPHA\n", "Parse Int Error"},
      {"0x123456789 ALPHA\n", "Parse Int Error"},
      {"0x41.. ALPHA\n", "Parse Int Error"},
      {"0x41 ALPHA\n\xff\n", "IO Error: stream did not contain valid UTF-8"},
  };
  for (const Case& c : cases) {
    auto table = CharacterCategory::read_character_definition(c.text);
    ASSERT_FALSE(table.has_value()) << c.text;
    EXPECT_EQ(table.error().display(), c.display) << c.text;
  }
  auto error = CharacterCategory::read_character_definition("0x0041 LATIN\n").error();
  EXPECT_EQ(error.kind(), ErrorKind::InvalidCharacterCategory);
  // Besides the message, the kind and subkind let callers tell errors apart.
  EXPECT_EQ(error.subkind(), int(CharacterCategoryErrorKind::InvalidCategoryType));
}

TEST(CharacterCategoryTest, FromName) {
  EXPECT_EQ(CategoryType::from_name("KANJINUMERIC")->bits, 0x100u);
  EXPECT_EQ(CategoryType::from_name("ALL")->bits, 0x3fffffffu);
  // Names match case-sensitively, and an empty name matches none.
  EXPECT_FALSE(CategoryType::from_name("kanji").has_value());
  EXPECT_FALSE(CategoryType::from_name("").has_value());
}

}  // namespace
}  // namespace varezuzad::dic
