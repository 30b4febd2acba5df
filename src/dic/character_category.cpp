/*
 * Reads the code point lines of a character definition into ranges, merges them into a sorted
 * boundary list with one category set per interval, and builds the two-level lookup table for the
 * Basic Multilingual Plane. read_character_definition checks the UTF-8, parses each line's range
 * and category columns, and passes the ranges to from_ranges. from_ranges overlays overlapping
 * ranges by OR-ing their bits and merges neighbouring intervals that hold equal sets.
 * build_bmp_table has to run after boundaries_ and sets_ are final, because category_of reads its
 * tables for every code point below 0x10000.
 */
#include "dic/character_category.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "util/text_fields.h"
#include "util/unicode.h"

namespace varezuzad::dic {
namespace {

struct NamedCategory {
  std::string_view name;
  uint32_t bits;
};

// Searched linearly by from_name; names must match exactly, including case.
constexpr NamedCategory kNames[] = {
    {"DEFAULT", CategoryType::kDefault},   {"SPACE", CategoryType::kSpace},
    {"KANJI", CategoryType::kKanji},       {"SYMBOL", CategoryType::kSymbol},
    {"NUMERIC", CategoryType::kNumeric},   {"ALPHA", CategoryType::kAlpha},
    {"HIRAGANA", CategoryType::kHiragana}, {"KATAKANA", CategoryType::kKatakana},
    {"KANJINUMERIC", CategoryType::kKanjiNumeric}, {"GREEK", CategoryType::kGreek},
    {"CYRILLIC", CategoryType::kCyrillic}, {"USER1", CategoryType::kUser1},
    {"USER2", CategoryType::kUser2},       {"USER3", CategoryType::kUser3},
    {"USER4", CategoryType::kUser4},       {"NOOOVBOW", CategoryType::kNoOovBow},
    {"NOOOVEOW", CategoryType::kNoOovEow}, {"ALL", CategoryType::kAll},
};

// The error kind becomes the nested code of an InvalidCharacterCategory error.
Error category_error(CharacterCategoryErrorKind kind, std::string text) {
  return Error::nested(ErrorKind::InvalidCharacterCategory, static_cast<int>(kind), std::move(text));
}

std::string_view strip_hex_prefixes(std::string_view text) {
  while (text.starts_with("0x")) text.remove_prefix(2);
  return text;
}

// A hexadecimal u32 without prefix; nullopt when empty, not hexadecimal or too large.
std::optional<uint32_t> parse_hex(std::string_view text) {
  uint32_t value = 0;
  if (text.empty()) return std::nullopt;
  // For an unsigned target, from_chars accepts no sign and reports overflow; the end check also
  // refuses trailing characters, as in "41z".
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Refuses surrogates 0xD800 to 0xDFFF and anything above 0x10FFFF. Taking uint64_t lets a caller
// pass end + 1 for an end of 0xFFFFFFFF without wrapping round.
bool is_scalar_value(uint64_t c) { return c < 0xD800 || (c >= 0xE000 && c <= 0x10FFFF); }

// One column of category names: names joined by "|", or "0x" hexadecimal bits.
std::optional<uint32_t> parse_category_column(std::string_view column) {
  uint32_t bits = 0;
  size_t start = 0;
  while (true) {
    const size_t bar = column.find('|', start);
    // When there is no bar, `npos` as the length takes the rest of the column.
    const std::string_view part = column.substr(start, bar == std::string_view::npos ? bar : bar - start);
    // Each part is either "0x" hex bits or a single name; an empty part, as in "KANJI||ALPHA",
    // matches no name and fails.
    if (part.starts_with("0x")) {
      const auto value = parse_hex(part.substr(2));
      if (!value) return std::nullopt;
      bits |= *value;
    } else {
      const auto named = CategoryType::from_name(part);
      if (!named) return std::nullopt;
      bits |= named->bits;
    }
    if (bar == std::string_view::npos) return bits;
    start = bar + 1;
  }
}

}  // namespace

std::optional<CategoryType> CategoryType::from_name(std::string_view name) {
  for (const auto& entry : kNames) {
    if (entry.name == name) return CategoryType{entry.bits};
  }
  return std::nullopt;
}

Error invalid_category_format(size_t line) {
  return category_error(CharacterCategoryErrorKind::InvalidFormat, "Invalid format at line " + std::to_string(line));
}

Error invalid_category_type(std::string_view name, size_t line) {
  return category_error(CharacterCategoryErrorKind::InvalidCategoryType,
                        "Invalid type " + std::string(name) + " at line " + std::to_string(line));
}

Error multiple_category_definition(std::string_view name, size_t line) {
  return category_error(CharacterCategoryErrorKind::MultipleTypeDefinition,
                        "Multiple definition for type " + std::string(name) + " at line " + std::to_string(line));
}

Error invalid_category_char(uint32_t code_point, size_t line) {
  char rendered[16];
  // The format pads to at least four hex digits, so 0x41 prints as U+0041.
  std::snprintf(rendered, sizeof rendered, "U+%04X", code_point);
  return category_error(CharacterCategoryErrorKind::InvalidChar,
                        "Invalid character " + std::string(rendered) + " at line " + std::to_string(line));
}

// One set and no boundaries makes every code point DEFAULT; the BMP table is still built so that
// category_of can index it.
CharacterCategory::CharacterCategory() : sets_{CategoryType::kDefault} { build_bmp_table(); }

Result<CharacterCategory> CharacterCategory::read_character_definition(std::string_view text) {
  if (!unicode::is_valid_utf8(text)) {
    return fail(Error::io_message("stream did not contain valid UTF-8", "IO Error"));
  }
  std::vector<Range> ranges;
  std::vector<std::string_view> columns;
  std::optional<Error> error;
  // Returning false stops the line loop; the first error is kept in `error` and returned once the
  // loop ends.
  text::for_each_line(text, [&](size_t index, std::string_view raw) {
    const std::string_view line = text::trim(raw);
    // Category definition lines do not start with "0x", so they are skipped here along with
    // comments and lines of one character or less.
    if (line.size() <= 1 || line.starts_with('#') || !line.starts_with("0x")) return true;
    text::split_whitespace(line, columns);
    if (columns.size() < 2) {
      error = invalid_category_format(index);
      return false;
    }
    const std::string_view code_points = columns[0];
    const size_t dots = code_points.find("..");
    // Without "..", `dots` is npos and substr takes the whole column, so a single code point gives
    // begin == end.
    const auto begin = parse_hex(strip_hex_prefixes(code_points.substr(0, dots)));
    std::optional<uint32_t> end = begin;
    if (dots != std::string_view::npos) {
      std::string_view rest = code_points.substr(dots + 2);
      // For example, "0x41..0x5A..0x7A" reads as 0x41 to 0x5A.
      rest = rest.substr(0, rest.find(".."));  // parts after the second are ignored
      end = parse_hex(strip_hex_prefixes(rest));
    }
    if (!begin || !end) {
      // An unparsable code point gives a ParseIntError that carries no line number.
      error = Error::simple(ErrorKind::ParseIntError);
      return false;
    }
    if (*begin > *end) {
      error = invalid_category_format(index);
      return false;
    }
    if (!is_scalar_value(*begin)) {
      error = invalid_category_char(*begin, index);
      return false;
    }
    // Ranges are stored with an exclusive end, so the check is made on end + 1: an end whose
    // successor is a surrogate or lies beyond 0x10FFFF is refused.
    if (!is_scalar_value(uint64_t{*end} + 1)) {
      error = invalid_category_char(*end + 1, index);
      return false;
    }
    uint32_t bits = 0;
    // The bits of all category columns are OR-ed together: "ALPHA NUMERIC" gives 0x20 | 0x10 =
    // 0x30.
    for (size_t i = 1; i < columns.size(); ++i) {
      // A column that starts with '#' begins a trailing comment, and the rest of the line is
      // ignored.
      if (columns[i].starts_with('#')) break;
      const auto column_bits = parse_category_column(columns[i]);
      if (!column_bits) {
        error = invalid_category_type(columns[i], index);
        return false;
      }
      bits |= *column_bits;
    }
    ranges.push_back({*begin, *end + 1, bits});
    return true;
  });
  if (error) return fail(std::move(*error));
  return from_ranges(ranges);
}

CharacterCategory CharacterCategory::from_ranges(const std::vector<Range>& ranges) {
  CharacterCategory table;
  // With no ranges, the default table is kept, with DEFAULT everywhere.
  if (ranges.empty()) return table;

  // Every range begin and end becomes a cut point. After sorting and removing duplicates, the
  // points split the code space into intervals, each lying wholly inside or wholly outside every
  // range.
  std::vector<uint32_t> points;
  points.reserve(ranges.size() * 2);
  for (const Range& r : ranges) {
    points.push_back(r.begin);
    points.push_back(r.end);
  }
  std::sort(points.begin(), points.end());
  points.erase(std::unique(points.begin(), points.end()), points.end());

  // Interval k lies between points[k] and points[k + 1].
  std::vector<uint32_t> interval_bits(points.size() - 1, 0);
  for (const Range& r : ranges) {
    const size_t first = std::lower_bound(points.begin(), points.end(), r.begin) - points.begin();
    // Each range ORs its bits into the intervals from its begin up to its end, so overlaps
    // combine. For example, ranges [0x30, 0x3A) NUMERIC and [0x00, 0x80) ALPHA give NUMERIC|ALPHA
    // over 0x30 to 0x39.
    for (size_t k = first; k + 1 < points.size() && points[k] < r.end; ++k) interval_bits[k] |= r.bits;
  }

  table.boundaries_.clear();
  // sets_[0] holds the set for code points below the first boundary.
  table.sets_.assign(1, CategoryType::kDefault);
  for (size_t k = 0; k < points.size(); ++k) {
    // The last point only closes the last interval; code points above it are DEFAULT.
    uint32_t bits = k + 1 < points.size() ? interval_bits[k] : CategoryType::kDefault;
    // An interval that no range covers, or that is covered only by ranges with no bits, counts as
    // DEFAULT.
    if (bits == 0) bits = CategoryType::kDefault;
    if (bits == table.sets_.back()) continue;  // same set as the interval before: merge
    // In the example above, the points 0x00, 0x30, 0x3A, 0x80 give boundaries [0x00, 0x30, 0x3A,
    // 0x80] and sets [DEFAULT, ALPHA, ALPHA|NUMERIC, ALPHA, DEFAULT].
    table.boundaries_.push_back(points[k]);
    table.sets_.push_back(bits);
  }
  table.build_bmp_table();
  return table;
}

CategoryType CharacterCategory::category_above_bmp(char32_t code_point) const {
  // upper_bound counts the boundaries at or below the code point, and that count is the index of
  // its set: with boundaries [0x30, 0x3A], 0x30 gives 1.
  const size_t k = std::upper_bound(boundaries_.begin(), boundaries_.end(), static_cast<uint32_t>(code_point)) -
                   boundaries_.begin();
  return {sets_[k]};
}

void CharacterCategory::build_bmp_table() {
  constexpr uint32_t kBlockSize = 256;
  // 256 blocks of 256 code points each cover 0x0000 to 0xFFFF.
  block_index_.assign(0x10000 / kBlockSize, 0);
  blocks_.clear();
  // Most blocks hold one set throughout (no boundary inside them): those are told apart by that
  // set alone, and only the few mixed blocks are filled and compared whole. Equal blocks are
  // stored once, numbered in order of first appearance.
  std::vector<std::pair<uint32_t, uint16_t>> uniform;  // set, block
  std::vector<uint16_t> mixed;                         // blocks
  const auto stored = [this](uint16_t index) { return blocks_.begin() + size_t{index} * kBlockSize; };
  // `k` only ever moves forward, because blocks are visited in ascending order.
  size_t k = 0;  // sets_[k] holds the first code point of the block
  for (uint32_t high = 0; high < block_index_.size(); ++high) {
    const uint32_t begin = high * kBlockSize;
    const uint32_t end = begin + kBlockSize;
    while (k < boundaries_.size() && boundaries_[k] <= begin) ++k;
    // The number the block gets if it is appended; uint16_t is enough because there are at most
    // 256 blocks.
    const auto next = static_cast<uint16_t>(blocks_.size() / kBlockSize);
    // With no boundary inside the block, every code point in it holds sets_[k].
    if (k == boundaries_.size() || boundaries_[k] >= end) {
      const auto found = std::find_if(uniform.begin(), uniform.end(), [&](const auto& u) { return u.first == sets_[k]; });
      if (found != uniform.end()) {
        block_index_[high] = found->second;
        continue;
      }
      uniform.emplace_back(sets_[k], next);
      blocks_.resize(blocks_.size() + kBlockSize, sets_[k]);
      block_index_[high] = next;
      continue;
    }
    // A mixed block: appended, then dropped again when an equal one is stored already.
    blocks_.resize(blocks_.size() + kBlockSize);
    size_t set = k;
    for (uint32_t c = begin; c < end; ++c) {
      // Boundaries are distinct and ascending, so the set index moves at most once per code point.
      if (set < boundaries_.size() && boundaries_[set] <= c) ++set;
      blocks_[size_t{next} * kBlockSize + (c - begin)] = sets_[set];
    }
    const auto found = std::find_if(mixed.begin(), mixed.end(), [&](uint16_t index) {
      return std::equal(stored(index), stored(index) + kBlockSize, stored(next));
    });
    if (found != mixed.end()) {
      // The duplicate was the last block appended, so shrinking by one block removes exactly that
      // block.
      blocks_.resize(blocks_.size() - kBlockSize);
      block_index_[high] = *found;
      continue;
    }
    mixed.push_back(next);
    block_index_[high] = next;
  }
}

}  // namespace varezuzad::dic
