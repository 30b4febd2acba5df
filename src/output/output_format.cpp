/*
 * Turns analysed morpheme lists into mecab, wakati or JSON text. A FormatWriter is driven per
 * input line: begin_line, then add_piece once for each analysed piece, then end_line.
 * first_in_line_ is reset only by begin_line, so separators stay right when a line was analysed in
 * several pieces. Each morpheme goes through add_mecab, the inline wakati branch or add_json. The
 * text after the surface comes from add_features, which caches it by word id for dictionary words.
 */
#include "output/output_format.h"

#include <charconv>

#include "dic/word_info/info_subset.h"
#include "util/unicode.h"

namespace varezuzad::output {
namespace {

using dic::InfoSubset;

// Accepts the listed code points, plus the range U+2000..U+200A in the default branch; anything
// else, U+200B included, is not white space.
bool is_white_space(char32_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D:
    case 0x1C: case 0x1D: case 0x1E: case 0x1F: case 0x20:
    case 0x85: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

// 24 bytes hold the at most 20 decimal digits of a 64-bit value, so the conversion always fits.
void append_number(std::string& out, size_t value) {
  char digits[24];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, end);
}

}  // namespace

// Exact, case-sensitive match: "MeCab" or "JSON" give nullopt.
std::optional<OutputFormat> output_format_from_name(std::string_view name) {
  if (name == "mecab") return OutputFormat::Mecab;
  if (name == "wakati") return OutputFormat::Wakati;
  if (name == "json") return OutputFormat::Json;
  return std::nullopt;
}

// Wakati writes only surfaces and so reads no entry field; only json adds the normalized form. The
// kAll after the switch is reached only for a value outside the three enumerators.
uint32_t fields_of(OutputFormat format) {
  switch (format) {
    case OutputFormat::Mecab:
      return InfoSubset::kPosId | InfoSubset::kDictionaryForm | InfoSubset::kReadingForm;
    case OutputFormat::Wakati:
      return 0;
    case OutputFormat::Json:
      return InfoSubset::kPosId | InfoSubset::kDictionaryForm | InfoSubset::kNormalizedForm |
             InfoSubset::kReadingForm;
  }
  return InfoSubset::kAll;
}

// decode_utf8 advances pos past each character, so the loop ends at the text's end; the empty text
// returns true.
bool is_white_space_only(std::string_view text) {
  for (size_t pos = 0; pos < text.size();) {
    if (!is_white_space(unicode::decode_utf8(text, pos))) return false;
  }
  return true;
}

// Bytes that need no escape, UTF-8 bytes from 0x80 up included, are copied in runs with one append
// per run. Example: a"b appends a, then \", and the final run b after the loop.
void append_json_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  size_t plain = 0;  // start of the run of characters copied as they are
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.substr(plain, i - plain));
    plain = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
  }
  // The run after the last escaped byte; this is the whole text when nothing needed escaping.
  out.append(text.substr(plain));
  out += '"';
}

// Mecab and wakati write nothing here. JSON opens the line's object with the whole line as "text".
void FormatWriter::begin_line(std::string_view line, std::string& out) {
  first_in_line_ = true;
  if (format_ != OutputFormat::Json) return;
  out += "{\"text\": ";
  append_json_string(out, line);
  out += ", \"morphemes\": [";
}

// char_offset matters only to JSON. In wakati, a space goes before every written surface but the
// line's first, so the pieces of one line join with single spaces. White-space-only surfaces are
// dropped.
Status FormatWriter::add_piece(analysis::MorphemeList& list, size_t char_offset, std::string& out) {
  for (size_t i = 0; i < list.size(); ++i) {
    switch (format_) {
      case OutputFormat::Mecab:
        VZ_RETURN_IF_ERROR(add_mecab(list, i, out));
        break;
      case OutputFormat::Wakati: {
        VZ_ASSIGN_OR_RETURN(const std::string_view text, projected_surface(projector_, list, i));
        if (is_white_space_only(text)) break;
        if (!first_in_line_) out += ' ';
        out += text;
        first_in_line_ = false;
        break;
      }
      case OutputFormat::Json:
        VZ_RETURN_IF_ERROR(add_json(list, i, char_offset, out));
        break;
    }
  }
  return {};
}

// Closes what begin_line opened; mecab's "EOS" follows the newline that ends each morpheme's
// features.
void FormatWriter::end_line(std::string& out) {
  switch (format_) {
    case OutputFormat::Mecab:
      out += "EOS\n";
      break;
    case OutputFormat::Wakati:
      out += '\n';
      break;
    case OutputFormat::Json:
      out += "]}\n";
      break;
  }
}

// A white-space-only morpheme writes nothing at all, not even its features.
Status FormatWriter::add_mecab(analysis::MorphemeList& list, size_t i, std::string& out) {
  VZ_ASSIGN_OR_RETURN(const std::string_view text, projected_surface(projector_, list, i));
  if (is_white_space_only(text)) return {};
  out += text;
  out += '\t';
  return add_features(list, i, out);
}

// JSON keeps white-space morphemes. Adding char_offset turns piece positions into line positions:
// a piece that begins 120 characters in, with a morpheme at 3..5, gives begin 123 and end 125.
Status FormatWriter::add_json(analysis::MorphemeList& list, size_t i, size_t char_offset, std::string& out) {
  if (!first_in_line_) out += ", ";
  first_in_line_ = false;
  VZ_ASSIGN_OR_RETURN(const std::string_view text, projected_surface(projector_, list, i));
  out += "{\"surface\": ";
  append_json_string(out, text);
  out += ", \"begin\": ";
  append_number(out, list.begin(i) + char_offset);
  out += ", \"end\": ";
  append_number(out, list.end(i) + char_offset);
  return add_features(list, i, out);
}

// Out-of-vocabulary words bypass the cache. The cache holds exactly the bytes write_features
// appended. Once it holds kMaxCachedWords entries, further words are written afresh each time. One
// writer has one format, so cached strings never mix formats.
Status FormatWriter::add_features(analysis::MorphemeList& list, size_t i, std::string& out) {
  if (list.is_oov(i)) return write_features(list, i, out);
  const auto cached = features_.find(list.word_id(i));
  if (cached != features_.end()) {
    out += cached->second;
    return {};
  }
  const size_t start = out.size();
  VZ_RETURN_IF_ERROR(write_features(list, i, out));
  if (features_.size() < kMaxCachedWords) features_.emplace(list.word_id(i), out.substr(start));
  return {};
}

// The JSON branch starts with a comma because add_json already wrote surface, begin and end, and
// it closes the morpheme object. Mecab ends each morpheme with a newline. Only JSON reads the
// normalized form.
Status FormatWriter::write_features(analysis::MorphemeList& list, size_t i, std::string& out) const {
  VZ_ASSIGN_OR_RETURN(const std::string_view dictionary_form, list.dictionary_form(i));
  VZ_ASSIGN_OR_RETURN(const std::string_view reading, list.reading_form(i));
  if (format_ == OutputFormat::Mecab) {
    for (const std::string& level : list.part_of_speech(i)) {
      out += level;
      out += ',';
    }
    out += dictionary_form;
    out += ',';
    out += reading;
    out += '\n';
    return {};
  }
  out += ", \"pos\": [";
  bool first = true;
  for (const std::string& level : list.part_of_speech(i)) {
    if (!first) out += ", ";
    first = false;
    append_json_string(out, level);
  }
  out += "], \"dictionary_form\": ";
  append_json_string(out, dictionary_form);
  out += ", \"normalized_form\": ";
  VZ_ASSIGN_OR_RETURN(const std::string_view normalized_form, list.normalized_form(i));
  append_json_string(out, normalized_form);
  out += ", \"reading_form\": ";
  append_json_string(out, reading);
  out += ", \"is_oov\": ";
  out += list.is_oov(i) ? "true" : "false";
  out += '}';
  return {};
}

}  // namespace varezuzad::output
