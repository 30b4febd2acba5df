// Checks of the fixed connection ids and cost that OOV providers read from their settings, with
// the messages users see when a setting is out of range. All failures are InvalidDataFormat.
#pragma once

#include <cstdint>

#include "dic/grammar.h"
#include "util/error.h"

namespace varezuzad::plugin {

struct CheckedWordParams {
  int16_t left_id = 0;
  int16_t right_id = 0;
  int16_t cost = 0;
};

// A left id selects a matrix row (right_size rows), a right id a column (left_size columns);
// the cost must fit 16 bits.
Result<CheckedWordParams> check_word_params(const dic::Grammar& grammar, int64_t left_id, int64_t right_id,
                                            int64_t cost);

}  // namespace varezuzad::plugin
