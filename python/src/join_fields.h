// The internal module function `_join_fields`, which the MeCab-format converter uses to write
// its lexicon of hundreds of thousands of rows in one call.
#pragma once

#include "py_ref.h"

namespace varezuzad::py {

// Adds `_join_fields` to the module; 0, or -1 with the Python error set.
int add_join_fields(PyObject* module);

}  // namespace varezuzad::py
