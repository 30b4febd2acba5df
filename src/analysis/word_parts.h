// WordPartsAnalyzer: the best analysis of a headword into two or more words — the analysis of
// the headword as a whole text with no candidate spanning all of it, so that neither the
// word itself nor any homograph can be the answer. Dictionary builders use it to find the
// shorter units a compound is made of.
//
// The analysis runs in mode C without path-rewrite plugins: joined numbers or katakana runs
// would hide the parts.
//
// Thread-safety: one analyzer per thread (it owns a tokenizer state).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "analysis/analysis_context.h"
#include "analysis/stateful_tokenizer.h"
#include "util/error.h"

namespace varezuzad::analysis {

class WordPartsAnalyzer {
 public:
  explicit WordPartsAnalyzer(AnalysisContext context);

  // Sets `word_ids` to the word ids of the best path, in order (OOV parts have OOV ids). Empty
  // when no path of two or more parts exists. Other analysis errors are returned unchanged.
  Status analyze(std::string_view headword, std::vector<uint32_t>& word_ids);

 private:
  StatefulTokenizer tokenizer_;
};

}  // namespace varezuzad::analysis
