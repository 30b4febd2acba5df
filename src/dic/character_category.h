// Character categories: the set of classes (kanji, katakana, numeric, ...) of every code
// point, read from a character definition file ("char.def").
//
// `CategoryType` is a 32-bit set; `CharacterCategory` maps code points to sets through a
// sorted boundary array. `category_of` is called once per character of every analysed text:
// code points of the Basic Multilingual Plane are answered from a two-level table built when
// the definition is read, the others by a binary search over the boundaries.
//
// Thread-safety: a built CharacterCategory is immutable and may be shared by any number of
// threads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.h"

namespace varezuzad::dic {

struct CategoryType {
  uint32_t bits = 0;

  static constexpr uint32_t kDefault = 0x00000001;
  static constexpr uint32_t kSpace = 0x00000002;
  static constexpr uint32_t kKanji = 0x00000004;
  static constexpr uint32_t kSymbol = 0x00000008;
  static constexpr uint32_t kNumeric = 0x00000010;
  static constexpr uint32_t kAlpha = 0x00000020;
  static constexpr uint32_t kHiragana = 0x00000040;
  static constexpr uint32_t kKatakana = 0x00000080;
  static constexpr uint32_t kKanjiNumeric = 0x00000100;
  static constexpr uint32_t kGreek = 0x00000200;
  static constexpr uint32_t kCyrillic = 0x00000400;
  static constexpr uint32_t kUser1 = 0x00000800;
  static constexpr uint32_t kUser2 = 0x00001000;
  static constexpr uint32_t kUser3 = 0x00002000;
  static constexpr uint32_t kUser4 = 0x00004000;
  static constexpr uint32_t kNoOovBow = 0x40000000;
  static constexpr uint32_t kNoOovEow = 0x80000000;
  static constexpr uint32_t kAll = 0x3fffffff;

  // The bits of one category name ("KANJI", "NOOOVBOW", "ALL", ...), case-sensitive.
  static std::optional<CategoryType> from_name(std::string_view name);

  constexpr bool contains(uint32_t mask) const { return (bits & mask) == mask; }
  constexpr bool intersects(uint32_t mask) const { return (bits & mask) != 0; }
  friend constexpr CategoryType operator|(CategoryType a, CategoryType b) { return {a.bits | b.bits}; }
  friend constexpr CategoryType operator&(CategoryType a, CategoryType b) { return {a.bits & b.bits}; }
  friend constexpr bool operator==(CategoryType a, CategoryType b) = default;
};

// The nested kinds of ErrorKind::InvalidCharacterCategory.
enum class CharacterCategoryErrorKind {
  InvalidFormat,           // "Invalid format at line {}"
  InvalidCategoryType,     // "Invalid type {} at line {}"
  MultipleTypeDefinition,  // "Multiple definition for type {} at line {}" (definition-line readers)
  InvalidChar,             // "Invalid character {} at line {}"
};

// InvalidCharacterCategory errors; lines are numbered from 0.
Error invalid_category_format(size_t line);
Error invalid_category_type(std::string_view name, size_t line);
Error multiple_category_definition(std::string_view name, size_t line);
Error invalid_category_char(uint32_t code_point, size_t line);

class CharacterCategory {
 public:
  // The table holding {DEFAULT} for every code point.
  CharacterCategory();

  // Reads the code point lines of a character definition (UTF-8 text); category definition
  // lines are skipped (the unknown-word plugin reads them). Invalid UTF-8 is an Io error.
  static Result<CharacterCategory> read_character_definition(std::string_view text);

  CategoryType category_of(char32_t code_point) const {
    if (code_point < 0x10000) return {blocks_[(block_index_[code_point >> 8] << 8) | (code_point & 0xFF)]};
    return category_above_bmp(code_point);
  }

  // The merged boundaries and the sets between them (sets.size() == boundaries.size() + 1).
  const std::vector<uint32_t>& boundaries() const { return boundaries_; }
  const std::vector<uint32_t>& sets() const { return sets_; }

 private:
  struct Range {
    uint32_t begin;
    uint32_t end;  // exclusive
    uint32_t bits;
  };
  static CharacterCategory from_ranges(const std::vector<Range>& ranges);
  void build_bmp_table();
  CategoryType category_above_bmp(char32_t code_point) const;

  std::vector<uint32_t> boundaries_;
  std::vector<uint32_t> sets_;
  // BMP lookup: block_index_[c >> 8] selects a 256-entry block of blocks_ (equal blocks shared).
  std::vector<uint16_t> block_index_;
  std::vector<uint32_t> blocks_;
};

}  // namespace varezuzad::dic
