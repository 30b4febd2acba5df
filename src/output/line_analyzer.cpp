/*
 * Splits a block into lines and each line into pieces with for_each_piece. Each piece is
 * tokenized, its results are collected into the reused MorphemeList, and the FormatWriter gets
 * them with the piece's code-point offset within the line. The writer brackets each line with
 * begin_line and end_line, and a failing line cuts out back to its size before that line.
 */
#include "output/line_analyzer.h"

#include "dic/word_info/info_subset.h"
#include "output/long_text.h"
#include "util/unicode.h"

namespace varezuzad::output {

LineAnalyzer::LineAnalyzer(analysis::AnalysisContext context, OutputFormat format, ProjectorRef projector)
    : projector_(std::move(projector)),
      writer_(format, projector_.get()),
      fields_(fields_of(format)),
      list_(std::move(context)) {}

Status LineAnalyzer::analyze_lines(analysis::StatefulTokenizer& tokenizer, std::string_view block,
                                   std::string& out, size_t& lines_done) {
  lines_done = 0;
  while (!block.empty()) {
    const size_t end = block.find('\n');
    std::string_view line = block.substr(0, end);
    // Without a newline, end is npos: the line takes the rest of the block and the whole block is
    // consumed.
    block.remove_prefix(end == std::string_view::npos ? block.size() : end + 1);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!unicode::is_valid_utf8(line)) {
      return fail(Error::invalid_data_format("not valid UTF-8", static_cast<int64_t>(lines_done + 1)));
    }
    VZ_RETURN_IF_ERROR(analyze_line(tokenizer, line, out));
    ++lines_done;
  }
  return {};
}

Status LineAnalyzer::analyze_line(analysis::StatefulTokenizer& tokenizer, std::string_view line, std::string& out) {
  // The fields read by the format and the projection are ORed into the tokenizer's current subset,
  // so fields it already decodes stay requested.
  const uint32_t wanted = tokenizer.subset().bits | fields_ | Projector::fields_read(Projector::projection_of(projector_));
  tokenizer.set_subset(dic::InfoSubset{wanted}.widened());
  const size_t written = out.size();
  writer_.begin_line(line, out);
  size_t char_offset = 0;
  Status status;
  for_each_piece(line, [&](std::string_view piece) {
    status = analyze_piece(tokenizer, piece, char_offset, out);
    // Offsets count code points: pieces "ab" then "日本" start at 0 and 2. Returning false stops the
    // walk at the first failure.
    char_offset += unicode::count_code_points(piece);
    return static_cast<bool>(status);
  });
  if (!status) {
    out.resize(written);
    return status;
  }
  writer_.end_line(out);
  return {};
}

Status LineAnalyzer::analyze_piece(analysis::StatefulTokenizer& tokenizer, std::string_view piece,
                                   size_t char_offset, std::string& out) {
  // Each piece is tokenized as a fresh text, with nothing carried over from the previous piece.
  tokenizer.reset().push_str(piece);
  VZ_RETURN_IF_ERROR(tokenizer.do_tokenize());
  VZ_RETURN_IF_ERROR(list_.collect_results(tokenizer));
  morphemes_ += list_.size();
  return writer_.add_piece(list_, char_offset, out);
}

}  // namespace varezuzad::output
