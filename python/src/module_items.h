// What the module's execution slot adds, in order. Each class family's unit defines its
// `add_*` function; it creates the type(s) from a type specification, sets `__module__` and
// the docstring, and adds them to the module. Returns 0, or -1 with the Python error set.
#pragma once

#include "py_ref.h"

namespace varezuzad::py {

using AddToModule = int (*)(PyObject* module);

// Sets `__module__` of a freshly created type and adds it to the module under `name`.
int add_type(PyObject* module, PyObject* type, const char* name, const char* module_name);

}  // namespace varezuzad::py
