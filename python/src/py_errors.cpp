#include "py_errors.h"

#include <exception>
#include <new>
#include <string>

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

PyObject* raise_runtime(const char* message) {
  PyErr_SetString(PyExc_RuntimeError, message);
  return nullptr;
}

void raise_current_exception() noexcept {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
  } catch (const std::exception& e) {
    // Built by Python: the C++ heap may be what failed.
    PyRef message = PyRef::steal(PyUnicode_FromFormat("unexpected C++ exception: %s", e.what()));
    const char* text = message ? PyUnicode_AsUTF8(message.get()) : nullptr;
    if (text != nullptr) raise_internal(text);
  } catch (...) {
    raise_internal("unexpected C++ exception");
  }
}

bool warn_deprecated(const char* text) { return PyErr_WarnEx(PyExc_DeprecationWarning, text, 1) == 0; }

}  // namespace varezuzad::py
