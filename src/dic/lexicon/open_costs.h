// The open-cost pass of a user dictionary: entries written with cost -32768 get their cost
// computed when the dictionary is added to a set, from an analysis of their headword with the
// dictionaries assembled so far.
//
// The analysis itself belongs to the caller (the dictionary assembly runs the whole tokenizer
// pipeline in mode C); this unit walks the entries and writes the costs.
//
// Thread-safety: runs on the assembling thread before the lexicon is shared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "dic/lexicon/lexicon.h"
#include "util/error.h"

namespace varezuzad::dic {

// What the analysis of one headword yields: the total cost at the last morpheme minus the total
// cost at the first (0 for an empty path), and the number of morphemes of the best path.
struct HeadwordAnalysis {
  int64_t internal_cost = 0;
  size_t morpheme_count = 0;
};

using HeadwordAnalyzer = std::function<Result<HeadwordAnalysis>(std::string_view headword)>;

// clamp(internal_cost - 20 * morpheme_count, -32768, 32767).
int16_t open_cost(const HeadwordAnalysis& analysis);

// For every word pointer of every group of the lexicon's word-id table whose cost is -32768:
// reads its headword, analyses it and writes the resulting cost into the lexicon's
// copy-on-write entries (ids kept). The first failure ends the pass with its error.
Status assign_open_costs(Lexicon& lexicon, const HeadwordAnalyzer& analyze);

}  // namespace varezuzad::dic
