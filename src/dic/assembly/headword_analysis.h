// The open-cost analysis over an assembled dictionary: one headword analysed as a whole text
// in mode C (no splitting) with the dictionary as assembled so far. It is the function the
// assembly takes for the open-cost pass of user dictionaries:
//
//     dic::assemble(config, analysis::analyze_headword)
//
// It lives with the assembly because it reads an AssembledDictionary, which the analysis layer
// does not know; it keeps its place in the analysis namespace, next to the analyzer it runs.
//
// Thread-safety: runs on the assembling thread; each call owns its tokenizer state.
#pragma once

#include <string_view>

#include "dic/assembly/assembled_dictionary.h"
#include "dic/lexicon/open_costs.h"
#include "util/error.h"

namespace varezuzad::analysis {

Result<dic::HeadwordAnalysis> analyze_headword(const dic::AssembledDictionary& dictionary, std::string_view headword);

}  // namespace varezuzad::analysis
