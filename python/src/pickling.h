// Pickling: a Dictionary or Tokenizer pickles as what it was opened with, never as its memory.
// Its __reduce__ names a restorer of the pure-Python module varezuzad._pickling, which opens the
// dictionary anew in the unpickling process (once per process and recipe) and rebuilds the object.
#pragma once

#include "py_ref.h"

namespace varezuzad::py {

// The __reduce__ value (varezuzad._pickling.<restorer>, args); nullptr with an exception set.
PyObject* reduce_to(const char* restorer, PyRef args);

}  // namespace varezuzad::py
