/*
 * Builds a __reduce__ tuple pairing the named restorer from varezuzad._pickling with `args`; a
 * null `args` passes its pending error straight through.
 */
#include "pickling.h"

namespace varezuzad::py {

PyObject* reduce_to(const char* restorer, PyRef args) {
  if (!args) return nullptr;
  PyRef module = PyRef::steal(PyImport_ImportModule("varezuzad._pickling"));
  if (!module) return nullptr;
  PyRef function = PyRef::steal(PyObject_GetAttrString(module.get(), restorer));
  if (!function) return nullptr;
  return PyTuple_Pack(2, function.get(), args.get());
}

}  // namespace varezuzad::py
