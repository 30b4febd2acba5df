// LineAnalyzer: the bulk path from text to formatted output. It analyses text line by line,
// cutting long lines into pieces (long_text.h), and writes every line in an output format
// (output_format.h): whole blocks of lines go through in one call, with no round trip to Python
// per line or per morpheme.
//
// A line ends with "\n"; the last line of a block may lack it. Carriage returns before a line
// end are dropped. Every line, also the empty one, gives one line's output (one "EOS" in mecab).
//
// Thread-safety: one thread at a time, like the tokenizer it drives.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "analysis/analysis_context.h"
#include "analysis/mlist.h"
#include "analysis/stateful_tokenizer.h"
#include "output/output_format.h"
#include "output/projector.h"
#include "util/error.h"

namespace varezuzad::output {

class LineAnalyzer {
 public:
  // Over the dictionary of `context`, writing `format` with the surfaces of `projector` (null:
  // plain surfaces).
  LineAnalyzer(analysis::AnalysisContext context, OutputFormat format, ProjectorRef projector);

  // Analyses each line of `block` with `tokenizer` and appends its output to `out`. The
  // tokenizer's subset is widened by the fields the format and the projection read. Stops at
  // the first line that is not valid UTF-8 (InvalidDataFormat naming its line in the block,
  // counted from 1) or whose analysis fails; `lines_done` tells how many lines were written
  // before it.
  Status analyze_lines(analysis::StatefulTokenizer& tokenizer, std::string_view block, std::string& out,
                       size_t& lines_done);

  // One line, without its line end; nothing is written when it fails.
  Status analyze_line(analysis::StatefulTokenizer& tokenizer, std::string_view line, std::string& out);

  // The number of morphemes written so far (white space left out by a format counts too).
  size_t morphemes() const { return morphemes_; }

 private:
  Status analyze_piece(analysis::StatefulTokenizer& tokenizer, std::string_view piece, size_t char_offset,
                       std::string& out);

  ProjectorRef projector_;
  FormatWriter writer_;
  uint32_t fields_;
  analysis::MorphemeList list_;  // receives each piece's result; keeps its buffers between pieces
  size_t morphemes_ = 0;
};

}  // namespace varezuzad::output
