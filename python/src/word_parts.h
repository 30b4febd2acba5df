// The internal module function `_word_parts`, which dictionary converters use to derive the
// split lists of compound entries.
#pragma once

#include "py_ref.h"

namespace varezuzad::py {

// Adds `_word_parts` to the module; 0, or -1 with the Python error set.
int add_word_parts(PyObject* module);

}  // namespace varezuzad::py
