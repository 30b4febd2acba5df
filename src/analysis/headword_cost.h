// The analysis behind the open-cost pass of a user dictionary: one headword analysed as a
// whole text in mode C (no splitting) with the dictionary assembled so far. The assembly runs
// it over the dictionary it is building (dic/assembly/headword_analysis.h).
//
// Thread-safety: one analyzer per thread (it owns a tokenizer state).
#pragma once

#include <string_view>

#include "analysis/analysis_context.h"
#include "analysis/stateful_tokenizer.h"
#include "dic/lexicon/open_costs.h"
#include "util/error.h"

namespace varezuzad::analysis {

// Analyses headwords over one context, reusing one tokenizer state across headwords.
class HeadwordCostAnalyzer {
 public:
  explicit HeadwordCostAnalyzer(AnalysisContext context);

  // internal_cost (total at the last morpheme minus total at the first; 0 for an empty path)
  // and the number of morphemes of the best path. Analysis errors are returned unchanged.
  Result<dic::HeadwordAnalysis> analyze(std::string_view headword);

 private:
  StatefulTokenizer tokenizer_;
};

}  // namespace varezuzad::analysis
