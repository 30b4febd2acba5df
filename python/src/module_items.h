// What the module's execution slot adds, in order. Each class family's unit defines its
// `add_*` function; it creates the class(es) with PyType<Value>::create and adds the public
// ones to the module. Returns 0, or -1 with the Python error set.
#pragma once

#include "py_ref.h"

namespace varezuzad::py {

using AddToModule = int (*)(PyObject* module);

}  // namespace varezuzad::py
