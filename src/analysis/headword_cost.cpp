/*
 * Prices a headword by tokenizing it whole in mode C with the reused tokenizer, and reports the
 * best path's morpheme count and internal cost.
 */
#include "analysis/headword_cost.h"

namespace varezuzad::analysis {

HeadwordCostAnalyzer::HeadwordCostAnalyzer(AnalysisContext context)
    : tokenizer_(std::move(context), /*debug=*/false, SplitMode::C) {
  // Only the costs are read: no entry field is needed.
  tokenizer_.set_subset(dic::InfoSubset{0});
}

Result<dic::HeadwordAnalysis> HeadwordCostAnalyzer::analyze(std::string_view headword) {
  tokenizer_.reset().push_str(headword);
  VZ_RETURN_IF_ERROR(tokenizer_.do_tokenize());
  const Path& path = tokenizer_.top_path();
  dic::HeadwordAnalysis out;
  out.morpheme_count = path.size();
  // The subtraction is done in 64 bits so that totals at opposite extremes cannot overflow.
  if (!path.empty()) out.internal_cost = int64_t{path.back().total_cost} - path.front().total_cost;
  return out;
}

}  // namespace varezuzad::analysis
