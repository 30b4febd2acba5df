/*
 * Builds heap classes from a TypeSpec and adds them to the module. create_type appends the
 * deallocator, docstring and terminating slot to the spec's slots. It blocks instantiation unless
 * a Py_tp_new slot was given.
 */
#include "py_type.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace varezuzad::py {

PyTypeObject* create_type(const TypeSpec& spec, size_t basic_size, destructor dealloc) {
  std::vector<PyType_Slot> slots(spec.slots);
  const bool constructible =
      std::any_of(slots.begin(), slots.end(), [](const PyType_Slot& slot) { return slot.slot == Py_tp_new; });
  slots.push_back({Py_tp_dealloc, reinterpret_cast<void*>(dealloc)});
  // The interpreter copies the docstring; it never writes through this pointer.
  if (spec.doc != nullptr) slots.push_back({Py_tp_doc, const_cast<char*>(spec.doc)});
  // The zero entry ends the slot list that PyType_FromSpec reads.
  slots.push_back({0, nullptr});
  // Not Py_TPFLAGS_BASETYPE: none of the classes is meant to be subclassed.
  const unsigned int flags = Py_TPFLAGS_DEFAULT | (constructible ? 0 : Py_TPFLAGS_DISALLOW_INSTANTIATION);
  PyType_Spec type_spec = {spec.name, static_cast<int>(basic_size), 0, flags, slots.data()};
  PyRef type = PyRef::steal(PyType_FromSpec(&type_spec));
  if (!type) return nullptr;
  PyRef module_name = PyRef::steal(PyUnicode_FromString(spec.module));
  // On failure the PyRef drops the new class, so only the exception remains.
  if (!module_name || PyObject_SetAttrString(type.get(), "__module__", module_name.get()) < 0) return nullptr;
  return reinterpret_cast<PyTypeObject*>(type.release());
}

int add_type(PyObject* module, PyTypeObject* type) {
  if (type == nullptr) return -1;
  const char* qualified = type->tp_name;
  // For example, "varezuzad.Tokenizer" is added as Tokenizer, and a name without a dot is used
  // whole.
  const char* dot = std::strrchr(qualified, '.');
  return PyModule_AddObjectRef(module, dot == nullptr ? qualified : dot + 1, reinterpret_cast<PyObject*>(type));
}

}  // namespace varezuzad::py
