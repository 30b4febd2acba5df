/*
 * Converts UTF-8 text to Python str and renders Python values as UTF-8 for error messages, falling
 * back to a fixed text when str() fails.
 */
#include "py_text.h"

namespace varezuzad::py {

PyObject* to_str(std::string_view text) {
  return PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "strict");
}

std::string str_text(PyObject* value) {
  PyRef text = PyRef::steal(PyObject_Str(value));
  PyRef utf8 = text ? PyRef::steal(PyUnicode_AsEncodedString(text.get(), "utf-8", "backslashreplace")) : PyRef();
  if (!utf8) {
    PyErr_Clear();
    return "<unprintable>";
  }
  // The bytes object's own size is used, so embedded NUL bytes are kept.
  return std::string(PyBytes_AS_STRING(utf8.get()), static_cast<size_t>(PyBytes_GET_SIZE(utf8.get())));
}

std::string value_and_type(PyObject* value) {
  return str_text(value) + ": " + str_text(reinterpret_cast<PyObject*>(Py_TYPE(value)));
}

}  // namespace varezuzad::py
