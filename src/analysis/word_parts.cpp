#include "analysis/word_parts.h"

namespace varezuzad::analysis {
namespace {

AnalysisContext without_path_rewrite(AnalysisContext context) {
  context.path_rewrite.clear();
  return context;
}

}  // namespace

WordPartsAnalyzer::WordPartsAnalyzer(AnalysisContext context)
    : tokenizer_(without_path_rewrite(std::move(context)), /*debug=*/false, SplitMode::C) {
  // Only word ids are read: no entry field is needed.
  tokenizer_.set_subset(dic::InfoSubset{0});
  tokenizer_.set_whole_text_candidates(false);
}

Status WordPartsAnalyzer::analyze(std::string_view headword, std::vector<uint32_t>& word_ids) {
  word_ids.clear();
  tokenizer_.reset().push_str(headword);
  if (Status status = tokenizer_.do_tokenize(); !status) {
    // Without the whole-text candidates a short headword may have no path at all.
    if (status.error().kind() == ErrorKind::EosBosDisconnect) return {};
    return status;
  }
  for (const ResultNode& node : tokenizer_.top_path()) word_ids.push_back(node.node.word_id);
  return {};
}

}  // namespace varezuzad::analysis
