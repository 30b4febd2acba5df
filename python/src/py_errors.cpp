#include "py_errors.h"

namespace varezuzad::py {
namespace {

// Exception classes live in the pure-Python package; they are imported on first use and kept
// for the life of the process. Two threads racing here import the same class, so the loser
// just drops its reference.
PyObject* exception_class(PyObject** slot, const char* name) {
  if (*slot != nullptr) return *slot;
  PyRef module = PyRef::steal(PyImport_ImportModule("varezuzad.errors"));
  if (!module) return nullptr;
  PyRef cls = PyRef::steal(PyObject_GetAttrString(module.get(), name));
  if (!cls) return nullptr;
  if (*slot == nullptr) *slot = cls.release();
  return *slot;
}

PyObject* raise_with_class(const char* class_name, PyObject** slot, std::string_view message) {
  PyObject* cls = exception_class(slot, class_name);
  if (cls == nullptr) return nullptr;  // the import failure is the raised exception
  PyRef text = PyRef::steal(PyUnicode_DecodeUTF8(message.data(), static_cast<Py_ssize_t>(message.size()), "replace"));
  if (!text) return nullptr;
  PyRef instance = PyRef::steal(PyObject_CallOneArg(cls, text.get()));
  if (!instance) return nullptr;
  PyErr_SetObject(cls, instance.get());
  return nullptr;
}

PyObject* velkari_error_class = nullptr;
PyObject* internal_error_class = nullptr;

}  // namespace

PyObject* raise_message(std::string_view message) {
  return raise_with_class("VelkariError", &velkari_error_class, message);
}

PyObject* raise_error(const Error& error) { return raise_message(error.display()); }

PyObject* raise_error(std::string_view context, const Error& error) {
  std::string message(context);
  message += ": ";
  message += error.display();
  return raise_message(message);
}

PyObject* raise_internal(std::string_view message) {
  return raise_with_class("InternalError", &internal_error_class, message);
}

PyObject* raise_runtime(std::string_view message) {
  PyErr_SetString(PyExc_RuntimeError, std::string(message).c_str());
  return nullptr;
}

bool warn_deprecated(const char* text) { return PyErr_WarnEx(PyExc_DeprecationWarning, text, 1) == 0; }

PyObject* to_str(std::string_view text) {
  return PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "strict");
}

}  // namespace varezuzad::py
