// Reading everything an analysis produces, as the Python binding reads it for its callers:
// every attribute of every morpheme in modes A, B and C, the split of each morpheme into
// shorter units, the morphemes of its dictionary and normalized forms, and a dictionary lookup
// of its surface; and every field of dictionary entries. Under the sanitizers this turns a
// fault in any reader into a crash. Errors the library reports are fine; the invariants a
// caller relies on (morphemes tile the text, POS ids name parts of speech) are checked.
#pragma once

#include <cstddef>
#include <string_view>

#include "analysis/analysis_context.h"
#include "dic/assembly/assembled_dictionary.h"

namespace varezuzad::fuzz {

// Analyses `text` (cut to the analysis input limit) in modes A, B and C and reads the results.
void analyse_and_read(const analysis::AnalysisContext& context, std::string_view text);

// Reads the first `limit` indexed entries of every dictionary with all their fields, and
// analyses the headword of each.
void read_entries(const dic::AssembledDictionary& dictionary, size_t limit);

}  // namespace varezuzad::fuzz
