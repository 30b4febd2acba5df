// Reader of lexicon CSV files: one RawEntry per row, plus the POS table the rows define.
//
// Two formats, told apart by the first record: the headered format names its columns in the
// first row (any order, some optional); the legacy format has a fixed column order and no
// header, and alone accepts numeric word references and "*" placeholders; a legacy row has at
// most 23 fields. Nothing is resolved here. Not thread-safe: one collector per builder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dic/build/data_source.h"
#include "dic/build/lexicon/lexicon_collector.h"
#include "util/error.h"

namespace varezuzad::build {

// Bounds for a row's connection ids, from the matrix its words are priced with: a left id
// selects a matrix row (there are right_size rows), a right id a column (left_size columns).
// An id must be below the number of its kind; -1 always passes.
struct RowLimits {
  int16_t left_ids = 32767;
  int16_t right_ids = 32767;

  static RowLimits for_matrix(int16_t left_size, int16_t right_size) { return RowLimits{right_size, left_size}; }
};

// Parses one lexicon and appends its rows to `collector`; returns the number of rows
// appended. `file` names the lexicon in errors (file:line<TAB>cause, the line being where
// the offending record starts) and in the rows' locations. Rows appended before a failure
// stay in the collector.
Result<size_t> read_lexicon_csv(SourceReader& source, const std::string& file, const RowLimits& limits,
                                LexiconCollector& collector);
// The same over a lexicon held in memory.
Result<size_t> read_lexicon_csv(std::string_view data, const std::string& file, const RowLimits& limits,
                                LexiconCollector& collector);

}  // namespace varezuzad::build
