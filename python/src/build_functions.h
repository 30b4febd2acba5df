// The dictionary build functions of the module: build_system_dic and build_user_dic.
#pragma once

#include "py_ref.h"

namespace varezuzad::py {

// Adds both functions to the module; 0, or -1 with the Python error set.
int add_build_functions(PyObject* module);

}  // namespace varezuzad::py
