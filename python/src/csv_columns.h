// The internal module function `_csv_columns`, which the MeCab-format converter uses to split
// large source lexicons into columns in one call.
#pragma once

#include "py_ref.h"

namespace varezuzad::py {

// Adds `_csv_columns` to the module; 0, or -1 with the Python error set.
int add_csv_columns(PyObject* module);

}  // namespace varezuzad::py
