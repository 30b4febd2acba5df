// The text formats of analysed lines (the command line's output formats):
//
//   mecab   "surface<TAB>POS1,...,POS6,dictionary form,reading" per morpheme, then "EOS", in the
//           field order of MeCab's IPAdic output;
//   wakati  the surfaces separated by single spaces;
//   json    {"text": line, "morphemes": [{"surface": ..., "begin": ..., "end": ..., "pos": [...],
//           "dictionary_form": ..., "normalized_form": ..., "reading_form": ..., "is_oov": ...}]}
//           written exactly as Python's json.dumps(..., ensure_ascii=False) writes it.
//
// Every line ends with "\n". Surfaces are the projected ones; mecab and wakati leave out the
// morphemes whose surface is white space only (white space between words is no word there).
// begin and end count characters from the start of the line.
//
// Thread-safety: a FormatWriter belongs to one thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "analysis/mlist.h"
#include "output/projector.h"
#include "util/error.h"

namespace varezuzad::output {

enum class OutputFormat : uint8_t { Mecab, Wakati, Json };

// "mecab", "wakati", "json".
std::optional<OutputFormat> output_format_from_name(std::string_view name);

// The entry fields (InfoSubset bits) a format reads, besides those of the projection.
uint32_t fields_of(OutputFormat format);

// True when every character of valid UTF-8 `text` is white space as Python's str.isspace()
// sees it (also for the empty text).
bool is_white_space_only(std::string_view text);

// Appends `text` as a JSON string literal, escaped as Python's json module does without
// ensure_ascii: the quote, the backslash and the control characters below U+0020.
void append_json_string(std::string& out, std::string_view text);

// Keeps, per dictionary word, the text that follows the surface (everything but the surface
// and the offsets depends on the word alone): decoding the forms is most of the cost of a
// line, and a text uses the same words again and again. Out-of-vocabulary words, whose forms
// are their text, are written afresh each time.
class FormatWriter {
 public:
  static constexpr size_t kMaxCachedWords = 200000;

  // `projector` may be null (plain surfaces) and must outlive the writer.
  FormatWriter(OutputFormat format, const Projector* projector) : format_(format), projector_(projector) {}

  // Starts the output of an input line (without its line end).
  void begin_line(std::string_view line, std::string& out);
  // Appends the morphemes of one analysed piece of the line, which begins `char_offset`
  // characters into the line. Fails when a form cannot be read from the dictionary.
  Status add_piece(analysis::MorphemeList& list, size_t char_offset, std::string& out);
  void end_line(std::string& out);

 private:
  Status add_mecab(analysis::MorphemeList& list, size_t i, std::string& out);
  Status add_json(analysis::MorphemeList& list, size_t i, size_t char_offset, std::string& out);
  // Appends the word's features (the text after the surface) in the format.
  Status add_features(analysis::MorphemeList& list, size_t i, std::string& out);
  Status write_features(analysis::MorphemeList& list, size_t i, std::string& out) const;

  OutputFormat format_;
  const Projector* projector_;
  bool first_in_line_ = true;
  std::unordered_map<uint32_t, std::string> features_;  // by word id
};

}  // namespace varezuzad::output
