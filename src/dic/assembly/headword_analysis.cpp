/*
 * Runs one headword through a HeadwordCostAnalyzer that borrows the given dictionary and returns
 * its result or error.
 */
#include "dic/assembly/headword_analysis.h"

#include "analysis/analysis_context.h"
#include "analysis/headword_cost.h"

namespace varezuzad::analysis {

Result<dic::HeadwordAnalysis> analyze_headword(const dic::AssembledDictionary& dictionary, std::string_view headword) {
  HeadwordCostAnalyzer analyzer(AnalysisContext::borrowing(dictionary));
  return analyzer.analyze(headword);
}

}  // namespace varezuzad::analysis
