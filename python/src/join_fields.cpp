// `_join_fields(columns, rows=None)`: lines of comma-joined fields as UTF-8 bytes. The fields
// are encoded straight from the str objects' own storage into one buffer: no str is made for
// a line, and no UTF-8 copy is cached on a field.
#include "join_fields.h"

#include <string>
#include <vector>

#include "module_items.h"
#include "py_call.h"
#include "util/unicode.h"

namespace varezuzad::py {
namespace {

constexpr const char* kDoc =
    "_join_fields(columns, rows=None) -> bytes\n"
    "--\n"
    "\n"
    "Internal. For each row (all of them, or the indexes in `rows`, in that order), the row's\n"
    "field of every column joined by \",\" and ended by \"\\n\", encoded as UTF-8. The columns are\n"
    "lists of str of one length. Fields are written as they are: quoting is the caller's.";

// Appends the UTF-8 of the units; the index of a lone surrogate, which UTF-8 cannot encode,
// or -1.
template <class Unit>
Py_ssize_t append_units(const Unit* units, Py_ssize_t size, std::string& out) {
  for (Py_ssize_t i = 0; i < size; ++i) {
    const char32_t c = units[i];
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    if (c >= 0xD800 && c <= 0xDFFF) return i;
    unicode::append_utf8(out, c);
  }
  return -1;
}

// Appends the UTF-8 of `text`; false with UnicodeEncodeError set, as str.encode would.
bool append_text(PyObject* text, std::string& out) {
  const Py_ssize_t size = PyUnicode_GET_LENGTH(text);
  const void* data = PyUnicode_DATA(text);
  Py_ssize_t surrogate = -1;
  switch (PyUnicode_KIND(text)) {
    case PyUnicode_1BYTE_KIND:
      surrogate = append_units(static_cast<const Py_UCS1*>(data), size, out);
      break;
    case PyUnicode_2BYTE_KIND:
      surrogate = append_units(static_cast<const Py_UCS2*>(data), size, out);
      break;
    default:
      surrogate = append_units(static_cast<const Py_UCS4*>(data), size, out);
      break;
  }
  if (surrogate < 0) return true;
  PyRef error = PyRef::steal(PyObject_CallFunction(PyExc_UnicodeEncodeError, "sOnns", "utf-8", text, surrogate,
                                                   surrogate + 1, "surrogates not allowed"));
  if (error) PyErr_SetObject(PyExc_UnicodeEncodeError, error.get());
  return false;
}

bool append_row(const std::vector<PyObject*>& columns, Py_ssize_t row, std::string& out) {
  for (size_t k = 0; k < columns.size(); ++k) {
    if (k > 0) out.push_back(',');
    PyObject* field = PyList_GET_ITEM(columns[k], row);
    if (!PyUnicode_Check(field)) return wrong_argument_type("columns", "lists of str", field);
    if (!append_text(field, out)) return false;
  }
  out.push_back('\n');
  return true;
}

PyObject* join_fields(CallArgs call) {
  static constexpr const char* kNames[] = {"columns", "rows"};
  static constexpr Signature kSignature{"_join_fields", kNames, 1};
  PyObject* bound[2];
  if (!bind_arguments(kSignature, call, bound)) return nullptr;
  if (!PyList_Check(bound[0])) {
    wrong_argument_type("columns", "list", bound[0]);
    return nullptr;
  }
  std::vector<PyObject*> columns;  // borrowed from the list, which the caller holds
  Py_ssize_t count = 0;
  for (Py_ssize_t k = 0; k < PyList_GET_SIZE(bound[0]); ++k) {
    PyObject* column = PyList_GET_ITEM(bound[0], k);
    if (!PyList_Check(column)) {
      wrong_argument_type("columns", "a list of lists", column);
      return nullptr;
    }
    if (k > 0 && PyList_GET_SIZE(column) != count) {
      PyErr_SetString(PyExc_ValueError, "_join_fields: the columns differ in length");
      return nullptr;
    }
    count = PyList_GET_SIZE(column);
    columns.push_back(column);
  }
  PyObject* rows = given(bound[1]) ? bound[1] : nullptr;
  if (rows != nullptr && !PyList_Check(rows)) {
    wrong_argument_type("rows", "list", rows);
    return nullptr;
  }

  const Py_ssize_t lines = rows != nullptr ? PyList_GET_SIZE(rows) : count;
  std::string out;
  out.reserve(static_cast<size_t>(lines) * 128);  // about the size of a lexicon line
  for (Py_ssize_t i = 0; i < lines; ++i) {
    Py_ssize_t row = i;
    if (rows != nullptr) {
      row = PyLong_AsSsize_t(PyList_GET_ITEM(rows, i));
      if (row == -1 && PyErr_Occurred()) return nullptr;
      if (row < 0 || row >= count) {
        PyErr_SetString(PyExc_IndexError, "_join_fields: a row index is out of range");
        return nullptr;
      }
    }
    if (!append_row(columns, row, out)) return nullptr;
  }
  return PyBytes_FromStringAndSize(out.data(), static_cast<Py_ssize_t>(out.size()));
}

PyMethodDef join_fields_methods[] = {
    method<join_fields>("_join_fields", kDoc),
    kEndOfMethods,
};

}  // namespace

int add_join_fields(PyObject* module) { return PyModule_AddFunctions(module, join_fields_methods); }

}  // namespace varezuzad::py
