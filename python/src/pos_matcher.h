// PosMatcher: a set of POS ids of one loaded dictionary, tested against morphemes in constant
// time and combined with set operators; PosMatcherIterator yields its POS tuples in id order.
//
// Thread-safety: immutable after creation; read from any thread holding the GIL.
#pragma once

#include "dictionary_handle.h"
#include "py_ref.h"

namespace varezuzad::py {

// Dictionary.pos_matcher(target): a new matcher; nullptr with an exception set.
PyObject* new_pos_matcher(const Handle& handle, PyObject* target);

int add_pos_matcher(PyObject* module);

}  // namespace varezuzad::py
