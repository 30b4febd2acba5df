/*
 * Reads one lexicon CSV into a LexiconCollector, row by row. read_lexicon_csv registers the file,
 * pulls records from a CsvBatchReader and lets the first record choose the layout. A numeric
 * second field means the legacy fixed layout and the record is data; otherwise the record is a
 * header that maps column names to positions. RowParser turns each data row into a RawEntry: texts
 * pass the text rule and are interned, and lists are appended to the collector's flat arrays and
 * cut back if the row fails. The first failure ends the read with an error placed at the row's
 * file and line.
 */
#include "dic/build/lexicon/lexicon_reader.h"

#include <array>
#include <optional>

#include "dic/build/build_error.h"
#include "dic/build/lexicon/csv_batches.h"
#include "dic/build/number_parse.h"
#include "util/unicode.h"

namespace varezuzad::build {
namespace {

// The order here is the legacy layout: use_legacy_layout maps column i to field i. kColumnCount,
// placed last, is the number of columns.
enum Column : int {
  INDEX_FORM, LEFT_ID, RIGHT_ID, COST, HEADWORD, POS1, POS2, POS3, POS4, POS5, POS6,
  READING_FORM, NORMALIZED_FORM, DICTIONARY_FORM, MODE, SPLIT_A, SPLIT_B, WORD_STRUCTURE,
  SYNONYM_GROUPS, SPLIT_C, USER_DATA, POS_ID, REFERENCE_ID, kColumnCount,
};

// Indexed by Column, so it must follow the enum's order. read_header matches header cells against
// these names, and errors name missing columns by them.
constexpr std::array<const char*, kColumnCount> kColumnNames = {
    "INDEX_FORM", "LEFT_ID", "RIGHT_ID", "COST", "HEADWORD", "POS1", "POS2", "POS3",
    "POS4", "POS5", "POS6", "READING_FORM", "NORMALIZED_FORM", "DICTIONARY_FORM", "MODE", "SPLIT_A",
    "SPLIT_B", "WORD_STRUCTURE", "SYNONYM_GROUPS", "SPLIT_C", "USER_DATA", "POS_ID", "REFERENCE_ID",
};

// Limits of the text rule, in UTF-16 units, and of each split or synonym list.
constexpr size_t kMaxTextUnits = 32767;
constexpr size_t kMaxListItems = 127;

// Header cells and column names compare with "_" removed and ASCII letters lowered.
std::string normalize_column_name(std::string_view cell) {
  // Example: "Left_Id" and "LEFT_ID" both become "leftid". Bytes other than ASCII capitals pass
  // through unchanged.
  std::string out;
  out.reserve(cell.size());
  for (char c : cell) {
    if (c == '_') continue;
    out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return out;
}

bool is_ascii_digits(std::string_view text) {
  // Empty is not digits, so neither "" nor "-" looks like an integer.
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// "^-?\d+$"
bool looks_like_integer(std::string_view text) {
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  return is_ascii_digits(text);
}

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

size_t count_commas(std::string_view text) {
  size_t n = 0;
  for (char c : text) n += c == ',';
  return n;
}

// Only the split mode is trimmed; every other field is used as the CSV gives it.
std::string_view trim_ascii(std::string_view text) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

// The pieces of a text split at its first separators, the last piece keeping the rest.
struct Pieces {
  // Nine pieces hold the longest reference: headword, six POS parts, reading and reference id.
  static constexpr size_t kMax = 9;
  std::array<std::string_view, kMax> piece;
  size_t count = 0;
};
Pieces split_at_most(std::string_view text, char separator, size_t max_splits) {
  Pieces pieces;
  size_t pos = 0;
  // Example: "a,b,c,d" with max_splits 2 gives "a", "b" and "c,d". The count never passes kMax.
  while (pieces.count < max_splits && pieces.count + 1 < Pieces::kMax) {
    const size_t found = text.find(separator, pos);
    if (found == std::string_view::npos) break;
    pieces.piece[pieces.count++] = text.substr(pos, found - pos);
    pos = found + 1;
  }
  pieces.piece[pieces.count++] = text.substr(pos);
  return pieces;
}

// Calls `each(piece)` for every piece of `text` between separators, stopping at the first
// failure.
template <typename Each>
CauseResult<void> for_each_piece(std::string_view text, char separator, Each&& each) {
  // An empty text, or one without a separator, still yields one piece, and "a//b" passes an empty
  // middle piece, so empty pieces reach `each`.
  while (true) {
    const size_t found = text.find(separator);
    auto done = each(text.substr(0, found));
    if (!done) return done;
    if (found == std::string_view::npos) return {};
    text.remove_prefix(found + 1);
  }
}

// Text rule: at most 32767 UTF-16 units (counted before escapes), then \uXXXX and \u{X..}
// escapes replaced by their characters. The result is `raw` itself, or `scratch` when an
// escape was replaced.
CauseResult<std::string_view> parse_text(std::string_view raw, std::string& scratch) {
  // UTF-8 never takes fewer bytes than UTF-16 units, so only a text longer than the limit in bytes
  // needs its units counted.
  if (raw.size() > kMaxTextUnits) {
    const size_t units = unicode::utf16_length(raw);
    if (units > kMaxTextUnits) return fail_cause(cause::invalid_size(static_cast<int64_t>(units), kMaxTextUnits));
  }
  if (raw.find("\\u") == std::string_view::npos) return raw;

  scratch.clear();
  size_t pos = 0;
  while (pos < raw.size()) {
    if (raw[pos] == '\\' && pos + 1 < raw.size() && raw[pos + 1] == 'u') {
      std::string_view digits;
      size_t consumed = 0;
      const size_t start = pos + 2;
      if (start < raw.size() && raw[start] == '{') {
        size_t end = start + 1;
        while (end < raw.size() && end - start - 1 < 6 && is_hex(raw[end])) ++end;
        const size_t count = end - start - 1;
        if (count >= 1 && end < raw.size() && raw[end] == '}') {
          digits = raw.substr(start + 1, count);
          consumed = end + 1 - pos;
        }
      } else if (start + 4 <= raw.size() && is_hex(raw[start]) && is_hex(raw[start + 1]) &&
                 is_hex(raw[start + 2]) && is_hex(raw[start + 3])) {
        digits = raw.substr(start, 4);
        consumed = 6;
      }
      if (consumed > 0) {
        uint32_t code = 0;
        for (char c : digits) {
          // c | 0x20 lowers an ASCII letter, so 'F' and 'f' both give 15.
          code = code * 16 + static_cast<uint32_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
        }
        // Code points past the Unicode range and surrogate halves are refused.
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
          return fail_cause(cause::invalid_char_literal(digits));
        }
        unicode::append_utf8(scratch, static_cast<char32_t>(code));
        pos += consumed;
        continue;
      }
    }
    scratch.push_back(raw[pos++]);
  }
  return std::string_view(scratch);
}

// One parser serves one file. Between rows it keeps the column map, the legacy flag, scratch
// buffers and the last dictionary form parsed.
class RowParser {
 public:
  RowParser(LexiconCollector& collector, const RowLimits& limits, uint32_t file)
      : collector_(collector), texts_(collector.texts), limits_(limits), file_(file) {
    // -1 marks a column the file does not have.
    columns_.fill(-1);
  }

  void use_legacy_layout() {
    legacy_ = true;
    for (int i = 0; i < kColumnCount; ++i) columns_[i] = static_cast<int16_t>(i);
  }

  // Reads the header record into the column map and checks the required columns.
  CauseResult<void> read_header(const CsvFields& record) {
    std::array<std::string, kColumnCount> normalized;
    for (int i = 0; i < kColumnCount; ++i) normalized[i] = normalize_column_name(kColumnNames[i]);
    // Each cell must name a known column, at most once, at a position that fits the int16_t map.
    for (size_t cell = 0; cell < record.size(); ++cell) {
      const std::string name = normalize_column_name(record[cell]);
      int found = -1;
      for (int i = 0; i < kColumnCount; ++i) {
        if (normalized[i] == name) {
          found = i;
          break;
        }
      }
      if (found < 0) return fail_cause(cause::no_raw_field("INVALID_COLUMN_NAME"));
      if (columns_[found] >= 0) return fail_cause(cause::no_raw_field("DUPLICATED_COLUMN_NAME"));
      if (cell > 0x7fff) return fail_cause(cause::invalid_size(static_cast<int64_t>(cell), 0x7fff));
      columns_[found] = static_cast<int16_t>(cell);
    }
    // Columns not listed here may be absent: headword, mode, SPLIT_C, synonyms, user data, POS and
    // reference id.
    for (Column required : {INDEX_FORM, LEFT_ID, RIGHT_ID, COST, READING_FORM, NORMALIZED_FORM, DICTIONARY_FORM,
                            SPLIT_A, SPLIT_B, WORD_STRUCTURE}) {
      if (columns_[required] < 0) return fail_cause(cause::no_raw_field(kColumnNames[required]));
    }
    int pos_columns = 0;
    for (int i = POS1; i <= POS6; ++i) pos_columns += columns_[i] >= 0;
    // POS columns come as all six or none; with none, POS_ID must be there instead.
    if (pos_columns > 0 && pos_columns < 6) return fail_cause(cause::no_raw_field("POS1_6_SET"));
    if (pos_columns == 0 && columns_[POS_ID] < 0) return fail_cause(cause::no_raw_field("POS_OR_POS_ID"));
    return {};
  }

  // Parses one data row and appends it to the collector. On failure nothing of the row stays.
  CauseResult<void> append_row(const CsvFields& record) {
    // parse_row appends list items as it goes, so truncating refs and synonyms to these sizes
    // drops the failed row's items.
    const size_t refs_before = collector_.refs.size();
    const size_t synonyms_before = collector_.synonyms.size();
    auto parsed = parse_row(record);
    if (!parsed) {
      collector_.refs.resize(refs_before);
      collector_.synonyms.resize(synonyms_before);
      return fail_cause(std::move(parsed).error());
    }
    parsed->file = file_;
    // Lines beyond the 32-bit range are stored as UINT32_MAX.
    parsed->line = static_cast<uint32_t>(std::min<uint64_t>(record.line(), UINT32_MAX));
    collector_.entries.push_back(*parsed);
    return {};
  }

 private:
  CauseResult<RawEntry> parse_row(const CsvFields& record) {
    // field() reads through record_, which points at this row only while it is parsed.
    record_ = &record;
    RawEntry entry;
    // A legacy row longer than its layout is not a lexicon row (perhaps another format's).
    if (legacy_ && record.size() > static_cast<size_t>(kColumnCount)) {
      return fail_cause(cause::invalid_field_size("fields", static_cast<int64_t>(record.size()), kColumnCount));
    }

    // Interning waits on memory: the lookups of the row's two main texts start together.
    const uint64_t index_hash = TextPool::hash_of(optional(INDEX_FORM));
    // These hashes are passed to intern_text below and used only when the text needed no escape.
    const uint64_t reading_hash = TextPool::hash_of(optional(READING_FORM));
    texts_.prefetch(index_hash);
    texts_.prefetch(reading_hash);

    auto index_form = required(INDEX_FORM);
    if (!index_form) return fail_cause(index_form.error());
    auto index_text = intern_text(*index_form, index_hash);
    if (!index_text) return fail_cause(index_text.error());
    entry.index_form = *index_text;

    int16_t* const ids[] = {&entry.left_id, &entry.right_id, &entry.cost};
    // LEFT_ID, RIGHT_ID and COST are consecutive columns, read in that order into the three
    // targets.
    for (int i = 0; i < 3; ++i) {
      auto raw = required(static_cast<Column>(LEFT_ID + i));
      if (!raw) return fail_cause(raw.error());
      auto value = parse_i16(*raw);
      if (!value) return fail_cause(cause::invalid_i16_literal(*raw));
      *ids[i] = *value;
    }

    // Most rows spell the headword as their index form: no second lookup for those.
    const std::string_view headword_raw = optional(HEADWORD);
    // The headword is interned separately only when it is given and differs from the index form.
    entry.headword = entry.index_form;
    if (!headword_raw.empty() && headword_raw != *index_form) {
      auto headword = intern_text(headword_raw);
      if (!headword) return fail_cause(headword.error());
      if (*headword != TextPool::kEmpty) entry.headword = *headword;
    }

    PosViews pos_texts;
    for (int i = 0; i < 6; ++i) {
      // Each POS part has its own scratch, because all six views must stay valid until get_or_add
      // below.
      auto text = parse_text(optional(static_cast<Column>(POS1 + i)), pos_scratch_[i]);
      if (!text) return fail_cause(text.error());
      pos_texts[i] = *text;
    }

    auto reading = required(READING_FORM);
    if (!reading) return fail_cause(reading.error());
    auto reading_text = intern_text(*reading, reading_hash);
    if (!reading_text) return fail_cause(reading_text.error());
    entry.reading_form = *reading_text;

    // Normalized and dictionary forms are fetched now but parsed last, because the normalized form
    // is compared with the row's headword, POS, reading and reference id.
    auto normalized_raw = required(NORMALIZED_FORM);
    if (!normalized_raw) return fail_cause(normalized_raw.error());
    auto dictionary_raw = required(DICTIONARY_FORM);
    if (!dictionary_raw) return fail_cause(dictionary_raw.error());

    auto mode = parse_mode(optional(MODE));
    if (!mode) return fail_cause(mode.error());
    entry.mode = *mode;

    // SPLIT_A and SPLIT_B are required columns and SPLIT_C is optional; an empty field is an empty
    // list.
    for (auto [column, list] : {std::pair{SPLIT_A, &entry.splits_a}, std::pair{SPLIT_B, &entry.splits_b}}) {
      auto raw = required(column);
      if (!raw) return fail_cause(raw.error());
      auto refs = parse_ref_list(*raw);
      if (!refs) return fail_cause(refs.error());
      *list = *refs;
    }
    auto splits_c = parse_ref_list(optional(SPLIT_C));
    if (!splits_c) return fail_cause(splits_c.error());
    entry.splits_c = *splits_c;
    auto structure_raw = required(WORD_STRUCTURE);
    if (!structure_raw) return fail_cause(structure_raw.error());
    auto structure = parse_ref_list(*structure_raw);
    if (!structure) return fail_cause(structure.error());
    entry.word_structure = *structure;

    auto synonyms = parse_synonyms(optional(SYNONYM_GROUPS));
    if (!synonyms) return fail_cause(synonyms.error());
    entry.synonym_groups = *synonyms;

    auto user_data = intern_text(optional(USER_DATA));
    if (!user_data) return fail_cause(user_data.error());
    entry.user_data = *user_data;

    std::optional<int16_t> pos_id;
    if (const std::string_view raw = optional(POS_ID); !raw.empty()) {
      pos_id = parse_i16(raw);
      if (!pos_id) return fail_cause(cause::invalid_i16_literal(raw));
    }
    if (const std::string_view raw = optional(REFERENCE_ID); !raw.empty()) {
      auto reference = intern_text(raw);
      if (!reference) return fail_cause(reference.error());
      entry.reference_id = *reference;
    }

    // POS parts win when the first one is given: the id comes from the table, and a POS_ID beside
    // it must equal that id. Otherwise POS_ID must be non-negative and already in the table.
    if (!pos_texts[0].empty()) {
      auto id = collector_.pos_table.get_or_add(pos_texts);
      if (!id) return fail_cause(id.error());
      if (pos_id && *pos_id != static_cast<int32_t>(*id)) {
        return fail_cause(cause::invalid_split("PosId and Pos1..Pos6 do not match"));
      }
      entry.pos_id = *id;
    } else if (!pos_id || *pos_id < 0) {
      return fail_cause(cause::invalid_split("Both PosId and Pos1..Pos6 are missing"));
    } else if (static_cast<size_t>(*pos_id) >= collector_.pos_table.size()) {
      return fail_cause(cause::invalid_split("POS for id was not present in the table"));
    } else {
      entry.pos_id = static_cast<uint16_t>(*pos_id);
    }

    if (entry.mode == SplitMode::A && (entry.splits_a.size > 0 || entry.splits_b.size > 0)) {
      return fail_cause(cause::invalid_split("A-mode tokens can't have splits"));
    }
    // left_id and right_id are checked against the limits the caller passes.
    if (entry.left_id >= limits_.left_ids) {
      return fail_cause(cause::invalid_field_size("left_id", entry.left_id, limits_.left_ids));
    }
    if (entry.right_id >= limits_.right_ids) {
      return fail_cause(cause::invalid_field_size("right_id", entry.right_id, limits_.right_ids));
    }

    // An empty dictionary form, or "*" in a legacy file, means the row itself; "*" elsewhere is an
    // error.
    if (dictionary_raw->empty() || (legacy_ && *dictionary_raw == "*")) {
      entry.dictionary_form = EntryRef::own();
    } else if (*dictionary_raw == "*") {
      return fail_cause(cause::invalid_split("*"));
    } else {
      // The forms of one conjugating word come in a run of rows naming the same dictionary
      // form: the previous row's result is reused.
      if (*dictionary_raw != previous_dictionary_raw_) {
        auto ref = parse_reference(*dictionary_raw);
        if (!ref) return fail_cause(ref.error());
        previous_dictionary_raw_.assign(*dictionary_raw);
        previous_dictionary_form_ = *ref;
      }
      entry.dictionary_form = previous_dictionary_form_;
    }

    // Parsed only now because it needs the entry's pos_id and reading_form.
    auto normalized = parse_normalized_form(*normalized_raw, entry);
    if (!normalized) return fail_cause(normalized.error());
    entry.normalized_form = *normalized;

    // Checked last, so a row with an empty index form reports this only when nothing earlier
    // failed.
    if (entry.index_form == TextPool::kEmpty) return fail_cause(cause::empty_index_form());
    // The index cannot hold a key with a NUL byte.
    if (texts_[entry.index_form].find('\0') != std::string_view::npos) return fail_cause(cause::nul_in_index_form());
    return entry;
  }

  // The field of `column`, or nothing when the header has no such column or the row is short.
  std::optional<std::string_view> field(Column column) const {
    const int16_t position = columns_[column];
    if (position < 0 || static_cast<size_t>(position) >= record_->size()) return std::nullopt;
    return (*record_)[static_cast<size_t>(position)];
  }
  CauseResult<std::string_view> required(Column column) const {
    auto value = field(column);
    // A present but empty field is returned as empty; only a missing column is an error here.
    if (!value) return fail_cause(cause::no_raw_field(kColumnNames[column]));
    return *value;
  }
  std::string_view optional(Column column) const { return field(column).value_or(std::string_view()); }

  // The text rule, then the text's id. `raw_hash`, when given, is TextPool::hash_of(raw).
  CauseResult<TextId> intern_text(std::string_view raw, std::optional<uint64_t> raw_hash = std::nullopt) {
    // Empty raw text gives kEmpty without touching the pool.
    if (raw.empty()) return TextPool::kEmpty;
    auto text = parse_text(raw, scratch_);
    if (!text) return fail_cause(text.error());
    // An escape makes another text, with another hash.
    if (raw_hash && text->data() == raw.data()) return texts_.intern(*text, *raw_hash);
    return texts_.intern(*text);
  }

  static CauseResult<SplitMode> parse_mode(std::string_view raw) {
    const std::string_view value = trim_ascii(raw);
    // Example: " b " trims to "b", which is mode B. "BC" also means B, and empty or "*" means C.
    if (value.empty() || value == "C" || value == "c" || value == "*") return SplitMode::C;
    if (value == "A" || value == "a") return SplitMode::A;
    if (value == "B" || value == "b" || value == "BC") return SplitMode::B;
    return fail_cause(cause::invalid_split(value));
  }

  CauseResult<ListRange> parse_synonyms(std::string_view raw) {
    // Each piece must be an unsigned 32-bit number.
    return parse_list(raw, collector_.synonyms, [](std::string_view piece) -> CauseResult<uint32_t> {
      auto value = parse_u32(piece);
      if (!value) return fail_cause(cause::invalid_u32_literal(piece));
      return *value;
    });
  }

  CauseResult<ListRange> parse_ref_list(std::string_view raw) {
    return parse_list(raw, collector_.refs, [&](std::string_view piece) { return parse_reference(piece); });
  }

  // A "/"-separated list, each piece read by `parse_one` and appended to `items`; the range of
  // the appended items. Empty is an empty list, and so is "*" in legacy files.
  template <class T, class ParseOne>
  CauseResult<ListRange> parse_list(std::string_view raw, std::vector<T>& items, ParseOne&& parse_one) {
    // The range starts at the current end of `items`. If a piece fails, the items already appended
    // stay until append_row truncates them.
    ListRange range{static_cast<uint32_t>(items.size()), 0};
    if (raw.empty()) return range;
    if (raw == "*") {
      if (legacy_) return range;
      return fail_cause(cause::invalid_split("*"));
    }
    auto parsed = for_each_piece(raw, '/', [&](std::string_view piece) -> CauseResult<void> {
      auto item = parse_one(piece);
      if (!item) return fail_cause(std::move(item).error());
      items.push_back(std::move(*item));
      return {};
    });
    if (!parsed) return fail_cause(std::move(parsed).error());
    range.size = static_cast<uint32_t>(items.size() - range.begin);
    // Example: 128 pieces exceed kMaxListItems and fail the row.
    if (range.size > kMaxListItems) return fail_cause(cause::invalid_size(range.size, kMaxListItems));
    return range;
  }

  // Word-reference rule: a numeric entry index (legacy only), or
  // "headword,pos-id,reading[,reference-id]", or
  // "headword,pos1,...,pos6,reading[,reference-id]".
  CauseResult<EntryRef> parse_reference(std::string_view text) {
    std::string_view digits = text;
    // A 'U' before the digits sets 0x10000000 on the index. Indices must stay below 1 << 28, so
    // that bit is never already set.
    const bool user_marker = !digits.empty() && digits.front() == 'U';
    if (user_marker) digits.remove_prefix(1);
    if (is_ascii_digits(digits)) {
      // Numeric indices are allowed only in legacy files.
      if (!legacy_) return fail_cause(cause::invalid_split(text));
      auto value = parse_u32(digits);
      if (!value || *value >= (1u << 28)) return fail_cause(cause::invalid_word_id(digits));
      return EntryRef::entry_index(user_marker ? (*value | 0x10000000u) : *value);
    }

    EntryRef ref;
    ref.kind = EntryRef::Kind::EntrySpec;
    const size_t commas = count_commas(text);
    std::string_view reading_raw;
    std::optional<std::string_view> reference_raw;
    // Two or three commas mean the short form with a numeric POS id. The id is stored as uint16_t,
    // which describe shows back as int16_t.
    if (commas == 2 || commas == 3) {
      const Pieces parts = split_at_most(text, ',', 3);
      auto headword = intern_text(parts.piece[0]);
      if (!headword) return fail_cause(headword.error());
      ref.headword = *headword;
      auto pos_id = parse_i16(parts.piece[1]);
      if (!pos_id) return fail_cause(cause::invalid_i16_literal(parts.piece[1]));
      ref.pos_id = static_cast<uint16_t>(*pos_id);
      reading_raw = parts.piece[2];
      if (parts.count > 3) reference_raw = parts.piece[3];
    } else {
      static constexpr const char* kLabels[] = {"(1) headword", "(2) pos-1",      "(3) pos-2",
                                                "(4) pos-3",    "(5) pos-4",      "(6) pos-conj-1",
                                                "(7) pos-conj-2", "(8) reading"};
      const Pieces parts = split_at_most(text, ',', 8);
      // With fewer than eight pieces, the error names the first missing one: "a,b,c,d,e" has 5
      // pieces and reports "(6) pos-conj-1". With more than eight commas, the ninth piece keeps
      // the rest.
      if (parts.count < 8) return fail_cause(cause::split_format_error(kLabels[parts.count], text));
      auto headword = intern_text(parts.piece[0]);
      if (!headword) return fail_cause(headword.error());
      ref.headword = *headword;
      PosViews pos_texts;
      for (int i = 0; i < 6; ++i) {
        // reference_pos_scratch_ is kept apart from pos_scratch_ because references are parsed
        // while the row's own POS views must stay valid.
        auto pos_text = parse_text(parts.piece[1 + i], reference_pos_scratch_[i]);
        if (!pos_text) return fail_cause(pos_text.error());
        pos_texts[i] = *pos_text;
      }
      auto pos_id = collector_.pos_table.get_or_add(pos_texts);
      if (!pos_id) return fail_cause(pos_id.error());
      ref.pos_id = *pos_id;
      reading_raw = parts.piece[7];
      if (parts.count > 8) reference_raw = parts.piece[8];
    }
    auto reading = intern_text(reading_raw);
    if (!reading) return fail_cause(reading.error());
    ref.reading = *reading;
    if (reference_raw) {
      // An empty reference id left by a trailing comma is refused.
      if (reference_raw->empty()) return fail_cause(cause::invalid_split(text));
      auto reference = intern_text(*reference_raw);
      if (!reference) return fail_cause(reference.error());
      ref.reference_id = *reference;
    }
    // A reference must name a headword.
    if (ref.headword == TextPool::kEmpty) return fail_cause(cause::invalid_split(text));
    return ref;
  }

  CauseResult<EntryRef> parse_normalized_form(std::string_view raw, const RawEntry& entry) {
    // An empty field, or "*" in a legacy file, means the row's own form.
    if (raw.empty() || (legacy_ && raw == "*")) return EntryRef::own();
    const size_t commas = count_commas(raw);
    // These comma counts are those of a short or long reference, with or without a reference id,
    // and make a full reference. A reference that names the row itself becomes own.
    if (commas == 2 || commas == 3 || commas == 7 || commas == 8) {
      auto ref = parse_reference(raw);
      if (!ref) return fail_cause(ref.error());
      if (ref->headword == entry.headword && ref->pos_id == entry.pos_id && ref->reading == entry.reading_form &&
          ref->reference_id == entry.reference_id) {
        return EntryRef::own();
      }
      return *ref;
    }
    // Anything else is a headword text; the row's own headword becomes own.
    auto text = intern_text(raw);
    if (!text) return fail_cause(text.error());
    if (*text == entry.headword) return EntryRef::own();
    return EntryRef::headword_text(*text);
  }

  LexiconCollector& collector_;
  TextPool& texts_;
  RowLimits limits_;
  // Index of this file in collector_.files, stored in every row.
  uint32_t file_;
  bool legacy_ = false;
  std::array<int16_t, kColumnCount> columns_;
  const CsvFields* record_ = nullptr;
  // Backs the view that intern_text gets from parse_text when an escape was replaced.
  std::string scratch_;
  std::array<std::string, 6> pos_scratch_;
  std::string previous_dictionary_raw_;  // empty: none yet (an empty field is never parsed)
  EntryRef previous_dictionary_form_;
  std::array<std::string, 6> reference_pos_scratch_;
};

}  // namespace

Result<size_t> read_lexicon_csv(SourceReader& source, const std::string& file, const RowLimits& limits,
                                LexiconCollector& collector) {
  // The file is registered before reading, so its number stays valid for the rows already appended
  // even when a later row fails.
  const auto file_number = static_cast<uint32_t>(collector.files.size());
  collector.files.push_back(file);
  CsvBatchReader reader(source, file);
  CsvFields record;
  RowParser parser(collector, limits, file_number);
  size_t appended = 0;
  bool first = true;
  while (true) {
    VZ_ASSIGN_OR_RETURN(const bool more, reader.next(record));
    if (!more) break;
    if (first) {
      first = false;
      // Example: a first record whose second field is "-5" or "12" is a legacy data row. One with
      // a single field, or with a name there, is a header.
      if (record.size() > 1 && looks_like_integer(record[1])) {
        parser.use_legacy_layout();
      } else {
        auto header = parser.read_header(record);
        if (!header) return fail(header.error().at(file, record.line()));
        // The header is not a data row and is not counted.
        continue;
      }
    }
    auto appended_row = parser.append_row(record);
    // The first bad row ends the read; rows appended before it stay in the collector.
    if (!appended_row) return fail(appended_row.error().at(file, record.line()));
    ++appended;
  }
  return appended;
}

Result<size_t> read_lexicon_csv(std::string_view data, const std::string& file, const RowLimits& limits,
                                LexiconCollector& collector) {
  // The in-memory form wraps `data` in a memory source; `file` still names it in errors.
  VZ_ASSIGN_OR_RETURN(SourceReader source, SourceReader::open(DataSource::memory(data)));
  return read_lexicon_csv(source, file, limits, collector);
}

}  // namespace varezuzad::build
