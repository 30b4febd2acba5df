// Reader of lexicon CSV files: one RawEntry per row, plus the POS table the rows define.
//
// Two formats, told apart by the first record: the headered format names its columns in the
// first row (any order, some optional); the legacy format has a fixed column order and no
// header, and alone accepts numeric word references and "*" placeholders. Nothing is resolved
// here. Not thread-safe: one collector per builder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dic/build/lexicon/pos_table.h"
#include "dic/build/lexicon/raw_entry.h"
#include "util/error.h"

namespace varezuzad::build {

// What the lexicons of one builder have produced so far, in reading order.
struct LexiconCollector {
  std::vector<RawEntry> entries;
  PosTable pos_table;
};

// Bounds for a row's connection ids: LEFT_ID must be below left_size, RIGHT_ID below
// right_size (-1 always passes).
struct RowLimits {
  int16_t left_size = 32767;
  int16_t right_size = 32767;
};

// Parses one lexicon and appends its rows to `collector`; returns the number of rows
// appended. `file` names the lexicon in errors (file:line<TAB>cause, the line being where
// the offending record starts). Rows appended before a failure stay in the collector.
Result<size_t> read_lexicon_csv(std::string_view data, const std::string& file, const RowLimits& limits,
                                LexiconCollector& collector);

}  // namespace varezuzad::build
