/*
 * Computes the costs of open-cost entries by walking the word-id table group by group, reading
 * each flagged entry's headword and handing it to the caller's analyzer.
 */
#include "dic/lexicon/open_costs.h"

#include <algorithm>

#include "dic/format/string_ptr.h"

namespace varezuzad::dic {

int16_t open_cost(const HeadwordAnalysis& analysis) {
  // Each morpheme lowers the cost by 20: an internal cost of 1000 over 3 morphemes gives 940, and
  // the clamp keeps the result inside int16.
  const int64_t cost = analysis.internal_cost - 20 * static_cast<int64_t>(analysis.morpheme_count);
  return static_cast<int16_t>(std::clamp<int64_t>(cost, -32768, 32767));
}

Status assign_open_costs(Lexicon& lexicon, const HeadwordAnalyzer& analyze) {
  const WordIdTable& table = lexicon.word_id_table();
  size_t position = 0;
  while (position < table.bytes().size()) {
    VZ_ASSIGN_OR_RETURN(auto group, table.group(position));
    uint32_t pointer = 0;
    while (true) {
      VZ_ASSIGN_OR_RETURN(const bool more, group.next(pointer));
      if (!more) break;
      if (!lexicon.contains(pointer)) return fail(Error::invalid_word_id(lexicon.dictionary_id(), pointer));
      if (lexicon.word_params(pointer).cost != kOpenCost) continue;
      VZ_ASSIGN_OR_RETURN(const WordInfoData info, lexicon.read_word_info(pointer, InfoSubset{InfoSubset::kSurface}));
      auto headword = read_string(lexicon.strings(), info.headword);
      if (!headword) return fail(word_info_error(WordInfoErrorKind::MissingHeadword));
      VZ_ASSIGN_OR_RETURN(const HeadwordAnalysis analysis, analyze(*headword));
      lexicon.set_cost(pointer, open_cost(analysis));
    }
    // The exhausted group's position is taken as the byte where the next group's count begins.
    position = group.position();
  }
  return {};
}

}  // namespace varezuzad::dic
