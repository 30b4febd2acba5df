// The internal module function `_found_inside`, with which the split derivation picks the
// lexicon rows that the analysis of its candidate headwords can meet.
#pragma once

#include "py_ref.h"

namespace varezuzad::py {

// Adds `_found_inside` to the module; 0, or -1 with the Python error set.
int add_found_inside(PyObject* module);

}  // namespace varezuzad::py
