/*
 * Reads a character definition and an unknown-word definition, and at analysis time proposes
 * out-of-vocabulary nodes for a run of characters at a position. read_character_definition builds
 * the categories with their flags and length, and maps each entry of kCategoryOrder to its
 * category. read_unk_def must run afterwards: it attaches node templates (ids, cost, part of
 * speech) to those categories. provide_oov visits the categories of a position's set in the fixed
 * order, and provide_category emits, per template, a node for the whole run and nodes of 1 up to
 * the category length.
 */
#include "plugin/oov/mecab_oov_plugin.h"

#include <array>
#include <bit>
#include <charconv>
#include <optional>
#include <string>

#include "config/config.h"
#include "dic/character_category.h"
#include "dic/grammar.h"
#include "plugin/plugin_error.h"
#include "plugin/settings.h"
#include "util/text_fields.h"
#include "util/unicode.h"

namespace varezuzad::plugin {

namespace {

using dic::CategoryType;

// The named values of the category set, in the order categories are taken at a position.
constexpr uint32_t kCategoryOrder[MeCabOovPlugin::kCategoryOrderSize] = {
    CategoryType::kDefault,  CategoryType::kSpace,    CategoryType::kKanji,        CategoryType::kSymbol,
    CategoryType::kNumeric,  CategoryType::kAlpha,    CategoryType::kHiragana,     CategoryType::kKatakana,
    CategoryType::kKanjiNumeric, CategoryType::kGreek, CategoryType::kCyrillic,    CategoryType::kUser1,
    CategoryType::kUser2,    CategoryType::kUser3,    CategoryType::kUser4,        CategoryType::kNoOovBow,
    CategoryType::kNoOovEow, CategoryType::kAll,
};

// The order begins with the single-bit values by increasing bit, so a position takes those of
// its categories by walking the bits of its set from the lowest; the values of several bits
// follow and are tested one by one.
constexpr size_t count_single_bit_prefix() {
  // Counts the leading entries that each have one bit and increase strictly, stopping at the first
  // entry that breaks either rule.
  size_t k = 0;
  while (k < std::size(kCategoryOrder) && std::has_single_bit(kCategoryOrder[k]) &&
         (k == 0 || kCategoryOrder[k] > kCategoryOrder[k - 1])) {
    ++k;
  }
  return k;
}
constexpr size_t kSingleBitEntries = count_single_bit_prefix();
// Compile-time check that no single-bit value follows the prefix, so every single-bit category is
// reached through kOrderOfBit.
static_assert([] {
  for (size_t k = kSingleBitEntries; k < std::size(kCategoryOrder); ++k) {
    if (std::has_single_bit(kCategoryOrder[k])) return false;
  }
  return true;
}(), "single-bit category values must come first in the order, by increasing bit");

constexpr uint32_t kSingleBits = [] {
  uint32_t bits = 0;
  for (size_t k = 0; k < kSingleBitEntries; ++k) bits |= kCategoryOrder[k];
  return bits;
}();

// For each bit of kSingleBits, its entry in the order.
constexpr std::array<uint8_t, 32> kOrderOfBit = [] {
  std::array<uint8_t, 32> order{};
  // Indexed by bit number: a value 1 << 5 at entry k sets order[5] = k. Other slots stay 0 and are
  // never read, because provide_oov masks the set with kSingleBits first.
  for (size_t k = 0; k < kSingleBitEntries; ++k) order[std::countr_zero(kCategoryOrder[k])] = static_cast<uint8_t>(k);
  return order;
}();

// A decimal with an optional leading "+" (and "-" when T is signed), the whole text.
template <typename T>
std::optional<T> parse_number(std::string_view text) {
  // A '+' must be followed by a digit because from_chars itself rejects '+'; this also refuses
  // "+-5".
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    if (text.empty() || text[0] < '0' || text[0] > '9') return std::nullopt;
  }
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be consumed, so "12a" fails; an empty text and an out-of-range value fail
  // too.
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

Status check_utf8(std::string_view text) {
  if (!unicode::is_valid_utf8(text)) return fail(Error::io_message("stream did not contain valid UTF-8", "IO Error"));
  return {};
}

Error line_error(std::string message, size_t line) {
  return plugin_error(PluginErrorKind::InvalidDataFormatWithLine, std::move(message), static_cast<int64_t>(line));
}

// Every comma starts a new field, so "a,,b" yields three fields with an empty middle one, and a
// trailing comma yields an empty last field.
void split_commas(std::string_view line, std::vector<std::string_view>& out) {
  out.clear();
  while (true) {
    const size_t comma = line.find(',');
    out.push_back(line.substr(0, comma));
    if (comma == std::string_view::npos) return;
    line.remove_prefix(comma + 1);
  }
}

}  // namespace

Status MeCabOovPlugin::set_up(const nlohmann::json& settings, const config::Config& config, dic::Grammar& grammar) {
  const SettingsReader reader(settings, "PluginSettings");
  VZ_ASSIGN_OR_RETURN(std::string char_def, reader.string_or("charDef", "char.def"));
  VZ_ASSIGN_OR_RETURN(std::string unk_def, reader.string_or("unkDef", "unk.def"));
  VZ_ASSIGN_OR_RETURN(UserPosMode mode, read_user_pos_mode(reader));
  VZ_ASSIGN_OR_RETURN(const uint64_t max_group_length, reader.size_or("maxGroupLength", 0));
  // A maxGroupLength of 0 means grouped runs have no length limit.
  group_limit_ = max_group_length == 0 ? SIZE_MAX : static_cast<size_t>(max_group_length);

  VZ_ASSIGN_OR_RETURN(config::Resource char_resource, config.resolve_path(char_def));
  VZ_ASSIGN_OR_RETURN(std::string char_text, config::read_resource(char_resource));
  // Read before the unknown-word definition, because read_unk_def attaches templates to
  // categories_ and rejects names it does not find there.
  VZ_RETURN_IF_ERROR(read_character_definition(char_text));
  VZ_ASSIGN_OR_RETURN(config::Resource unk_resource, config.resolve_path(unk_def));
  VZ_ASSIGN_OR_RETURN(std::string unk_text, config::read_resource(unk_resource));
  return read_unk_def(unk_text, grammar, mode);
}

Status MeCabOovPlugin::read_character_definition(std::string_view text) {
  VZ_RETURN_IF_ERROR(check_utf8(text));
  std::vector<Category> categories;
  std::vector<std::string_view> fields;
  std::optional<Error> error;
  text::for_each_line(text, [&](size_t index, std::string_view raw) {
    const std::string_view line = text::trim(raw);
    // Blank lines, '#' lines and lines starting with "0x" are skipped, so only category lines are
    // parsed here.
    if (line.empty() || line.starts_with('#') || line.starts_with("0x")) return true;
    text::split_whitespace(line, fields);
    if (fields.size() < 4) {
      error = dic::invalid_category_format(index);
      return false;
    }
    const std::optional<CategoryType> type = CategoryType::from_name(fields[0]);
    if (!type) {
      error = dic::invalid_category_type(fields[0], index);
      return false;
    }
    for (const Category& existing : categories) {
      if (existing.bits == type->bits) {
        error = dic::multiple_category_definition(fields[0], index);
        return false;
      }
    }
    const std::optional<uint32_t> length = parse_number<uint32_t>(fields[3]);
    if (!length) {
      error = Error::simple(ErrorKind::ParseIntError);
      return false;
    }
    // A flag is true only for exactly "1"; "0", "true" or any other text leaves it false.
    categories.push_back(Category{type->bits, fields[1] == "1", fields[2] == "1", *length, {}});
    return true;
  });
  if (error) return fail(std::move(*error));
  categories_ = std::move(categories);
  // For each order entry, holds the index of its category in categories_, or -1 when it is
  // undefined; read_unk_def only adds templates, so these indices stay valid.
  for (size_t k = 0; k < std::size(kCategoryOrder); ++k) {
    const Category* category = find(kCategoryOrder[k]);
    order_index_[k] = category == nullptr ? -1 : static_cast<int32_t>(category - categories_.data());
  }
  return {};
}

Status MeCabOovPlugin::read_unk_def(std::string_view text, dic::Grammar& grammar, UserPosMode mode) {
  VZ_RETURN_IF_ERROR(check_utf8(text));
  std::vector<std::string_view> fields;
  std::optional<Error> error;
  text::for_each_line(text, [&](size_t index, std::string_view raw) {
    const std::string_view line = text::trim(raw);
    if (line.empty() || line.starts_with('#')) return true;
    split_commas(line, fields);
    // Needs at least ten fields: name, left id, right id, cost and six part-of-speech fields; any
    // further fields are ignored.
    if (fields.size() < 10) {
      error = line_error("Invalid number of columns (" + std::string(line) + ")", index);
      return false;
    }
    const std::optional<CategoryType> type = CategoryType::from_name(fields[0]);
    if (!type) {
      error = Error::with_text(ErrorKind::InvalidCharacterCategoryType, std::string(fields[0]));
      return false;
    }
    Category* category = nullptr;
    // The duplicate check in read_character_definition leaves at most one category per type, so at
    // most one match exists.
    for (Category& c : categories_) {
      if (c.bits == type->bits) category = &c;
    }
    if (category == nullptr) {
      error = line_error(std::string(fields[0]) + " is undefined in char definition", index);
      return false;
    }
    const std::optional<int16_t> left_id = parse_number<int16_t>(fields[1]);
    const std::optional<int16_t> right_id = parse_number<int16_t>(fields[2]);
    const std::optional<int16_t> cost = parse_number<int16_t>(fields[3]);
    if (!left_id || !right_id || !cost) {
      error = Error::simple(ErrorKind::ParseIntError);
      return false;
    }
    const std::string pos[6] = {std::string(fields[4]), std::string(fields[5]), std::string(fields[6]),
                                std::string(fields[7]), std::string(fields[8]), std::string(fields[9])};
    auto pos_id = resolve_pos(grammar, pos, mode);
    if (!pos_id) {
      error = std::move(pos_id).error();
      return false;
    }
    // A node's left id selects a matrix row (right_size rows), its right id a column
    // (left_size columns); each id is bounded by the dimension the cost lookup uses it for.
    const dic::ConnectionMatrix* matrix = grammar.matrix();
    const int16_t left_bound = matrix ? matrix->right_size() : 0;
    const int16_t right_bound = matrix ? matrix->left_size() : 0;
    // Without a matrix both bounds are 0, so every line fails here.
    if (*left_id < 0 || *left_id >= left_bound) {
      error = line_error("max grammar left_id is " + std::to_string(left_bound) + ", was " + std::to_string(*left_id),
                         index);
      return false;
    }
    if (*right_id < 0 || *right_id >= right_bound) {
      error = line_error(
          "max grammar right_id is " + std::to_string(right_bound) + ", was " + std::to_string(*right_id), index);
      return false;
    }
    // Several lines for one category add several templates, and each template yields one node per
    // emitted length.
    category->templates.push_back(Template{*left_id, *right_id, *cost, *pos_id});
    return true;
  });
  if (error) return fail(std::move(*error));
  return {};
}

const MeCabOovPlugin::Category* MeCabOovPlugin::find(uint32_t bits) const {
  for (const Category& category : categories_) {
    if (category.bits == bits) return &category;
  }
  return nullptr;
}

Result<size_t> MeCabOovPlugin::provide_oov(const input_text::InputBuffer& buffer, size_t char_position,
                                           uint64_t other_words, std::vector<analysis::Node>& nodes) const {
  const size_t run = buffer.cat_continuous_len(char_position);
  if (run == 0) return size_t{0};
  const size_t char_count = buffer.char_count();
  const uint32_t set = buffer.cat_of(char_position).bits;
  uint32_t covered = 0;
  size_t added = 0;
  const auto provide = [&](size_t k) {
    if (const int32_t index = order_index_[k]; index >= 0) {
      added += provide_category(categories_[static_cast<size_t>(index)], char_position, run, char_count, other_words,
                                nodes);
    }
  };
  // Clearing the lowest set bit each step visits single-bit categories from the lowest bit up,
  // which is their order in kCategoryOrder.
  for (uint32_t singles = set & kSingleBits; singles != 0; singles &= singles - 1) {
    const int bit = std::countr_zero(singles);
    covered |= uint32_t{1} << bit;
    provide(kOrderOfBit[static_cast<size_t>(bit)]);
  }
  for (size_t k = kSingleBitEntries; k < std::size(kCategoryOrder); ++k) {
    const uint32_t value = kCategoryOrder[k];
    // A multi-bit value is provided only when the set holds all its bits and at least one of them
    // is still uncovered; a value 0b110 is skipped once both its bits are covered.
    if ((set & value) != value || (value & ~covered) == 0) continue;
    covered |= value;
    provide(k);
  }
  // Leftover bits are matched against a category whose bits equal exactly that remainder, if one
  // was defined.
  if (const uint32_t rest = set & ~covered; rest != 0) {
    if (const Category* category = find(rest)) {
      added += provide_category(*category, char_position, run, char_count, other_words, nodes);
    }
  }
  return added;
}

size_t MeCabOovPlugin::provide_category(const Category& category, size_t position, size_t run, size_t char_count,
                                        uint64_t other_words, std::vector<analysis::Node>& nodes) const {
  // When other words start at this position, only categories with the invoke flag add nodes.
  if (other_words != 0 && !category.invoke) return 0;
  if (category.templates.empty()) return 0;
  const auto append = [&](size_t end) {
    for (const Template& t : category.templates) {
      // The left and right ids were checked in read_unk_def to be non-negative and below the
      // matrix sizes.
      nodes.push_back(analysis::Node{analysis::Node::oov_word_id(t.pos_id), static_cast<uint16_t>(position),
                                     static_cast<uint16_t>(end), static_cast<uint16_t>(t.left_id),
                                     static_cast<uint16_t>(t.right_id), t.cost});
    }
  };
  size_t added = 0;
  size_t limit = run;
  // The whole run is emitted first, then lengths are capped at run - 1 so it is not emitted again;
  // run 3 with length 5 gives ends at position + 3, then + 1 and + 2.
  if (category.group && run <= group_limit_) {
    append(position + run);
    added += category.templates.size();
    limit = run - 1;
  } else if (category.group && category.length == 0 && other_words == 0) {
    // A run too long to group, in a category of no shorter words: where nothing else begins,
    // its one-character words keep the category's own parts of speech.
    append(position + 1);
    // Returns at once; with a length of 0 the loop below would add nothing.
    return category.templates.size();
  }
  for (size_t j = 1; j <= category.length; ++j) {
    // Lengths also stop at the end of the buffer; an ungrouped run of 2 with length 4 gives nodes
    // of 1 and 2 characters.
    if (j > limit || position + j > char_count) break;
    append(position + j);
    added += category.templates.size();
  }
  return added;
}

}  // namespace varezuzad::plugin
