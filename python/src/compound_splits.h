// The internal module function `_compound_splits`, which decides which analyses of compound
// headwords become their split lists (varezuzad.compound_splits).
#pragma once

#include "py_ref.h"

namespace varezuzad::py {

// Adds `_compound_splits` to the module; 0, or -1 with the Python error set.
int add_compound_splits(PyObject* module);

}  // namespace varezuzad::py
