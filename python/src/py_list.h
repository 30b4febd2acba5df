// Python lists from C++ sequences.
#pragma once

#include <concepts>
#include <span>

#include "py_ref.h"

namespace varezuzad::py {

// A list of Python ints from unsigned integers (nullptr with an exception set on failure).
template <std::unsigned_integral Int>
PyObject* int_list(std::span<const Int> values) {
  PyRef list = PyRef::steal(PyList_New(static_cast<Py_ssize_t>(values.size())));
  if (!list) return nullptr;
  for (size_t i = 0; i < values.size(); ++i) {
    PyObject* value = PyLong_FromUnsignedLongLong(values[i]);
    if (value == nullptr) return nullptr;
    PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), value);
  }
  return list.release();
}

}  // namespace varezuzad::py
