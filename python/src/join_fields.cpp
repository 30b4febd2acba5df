// `_join_fields(columns, rows=None)`: lines of comma-joined fields as UTF-8 bytes. The fields
// are encoded straight from the str objects' own storage into the bytes object: no str is
// made for a line, and no UTF-8 copy is cached on a field.
#include "join_fields.h"

#include <algorithm>
#include <vector>

#include "module_items.h"
#include "py_call.h"

namespace varezuzad::py {
namespace {

constexpr const char* kDoc =
    "_join_fields(columns, rows=None) -> bytes\n"
    "--\n"
    "\n"
    "Internal. For each row (all of them, or the indexes in `rows`, in that order), the row's\n"
    "field of every column joined by \",\" and ended by \"\\n\", encoded as UTF-8. The columns are\n"
    "lists of str of one length. Fields are written as they are: quoting is the caller's.";

// Writes the UTF-8 of the units at `out` and returns its end; at a lone surrogate, which
// UTF-8 cannot encode, stops and sets `*surrogate` to its index.
template <class Unit>
char* put_utf8(const Unit* units, Py_ssize_t size, char* out, Py_ssize_t* surrogate) {
  for (Py_ssize_t i = 0; i < size; ++i) {
    const char32_t c = units[i];
    if (c < 0x80) {
      *out++ = static_cast<char>(c);
    } else if (c < 0x800) {
      *out++ = static_cast<char>(0xC0 | (c >> 6));
      *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      if (c >= 0xD800 && c <= 0xDFFF) {
        *surrogate = i;
        return out;
      }
      *out++ = static_cast<char>(0xE0 | (c >> 12));
      *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      *out++ = static_cast<char>(0xF0 | (c >> 18));
      *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *out++ = static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Calls `each(units, size)` with the storage of the str `text`, whatever its kind.
template <class Each>
auto with_units(PyObject* text, Each&& each) {
  const Py_ssize_t size = PyUnicode_GET_LENGTH(text);
  const void* data = PyUnicode_DATA(text);
  switch (PyUnicode_KIND(text)) {
    case PyUnicode_1BYTE_KIND:
      return each(static_cast<const Py_UCS1*>(data), size);
    case PyUnicode_2BYTE_KIND:
      return each(static_cast<const Py_UCS2*>(data), size);
    default:
      return each(static_cast<const Py_UCS4*>(data), size);
  }
}

// UnicodeEncodeError, as str.encode raises it; returns nullptr.
PyObject* raise_lone_surrogate(PyObject* text, Py_ssize_t at) {
  PyRef error = PyRef::steal(
      PyObject_CallFunction(PyExc_UnicodeEncodeError, "sOnns", "utf-8", text, at, at + 1, "surrogates not allowed"));
  if (error) PyErr_SetObject(PyExc_UnicodeEncodeError, error.get());
  return nullptr;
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
  std::vector<Py_ssize_t> line_rows(static_cast<size_t>(lines));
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
    line_rows[static_cast<size_t>(i)] = row;
  }

  // The lines are written into the bytes object itself, grown as needed (a large block
  // grows in place) and cut to size at the end.
  PyObject* bytes = PyBytes_FromStringAndSize(nullptr, 1 << 20);
  if (bytes == nullptr) return nullptr;
  PyRef result = PyRef::steal(bytes);
  size_t capacity = 1 << 20;
  size_t used = 0;
  const auto reserve = [&](size_t more) {
    if (used + more <= capacity) return true;
    const size_t grown = std::max(2 * capacity, used + more);
    PyObject* resized = result.release();
    if (_PyBytes_Resize(&resized, static_cast<Py_ssize_t>(grown)) < 0) return false;  // freed it
    result = PyRef::steal(resized);
    capacity = grown;
    return true;
  };
  constexpr size_t kAhead = 8;  // the fields' objects lie all over the heap: fetch them early
  for (size_t i = 0; i < line_rows.size(); ++i) {
    if (i + kAhead < line_rows.size()) {
      for (PyObject* column : columns) __builtin_prefetch(PyList_GET_ITEM(column, line_rows[i + kAhead]));
    }
    for (size_t k = 0; k < columns.size(); ++k) {
      PyObject* field = PyList_GET_ITEM(columns[k], line_rows[i]);
      if (!PyUnicode_Check(field)) {
        wrong_argument_type("columns", "lists of str", field);
        return nullptr;
      }
      // At most four bytes a code point, and the comma or line end.
      if (!reserve(4 * static_cast<size_t>(PyUnicode_GET_LENGTH(field)) + 1)) return nullptr;
      char* const out = PyBytes_AS_STRING(result.get());
      Py_ssize_t surrogate = -1;
      char* const end = with_units(field, [&](const auto* units, Py_ssize_t size) {
        return put_utf8(units, size, out + used, &surrogate);
      });
      if (surrogate >= 0) return raise_lone_surrogate(field, surrogate);
      used = static_cast<size_t>(end - out);
      out[used++] = k + 1 < columns.size() ? ',' : '\n';
    }
    if (columns.empty()) {
      if (!reserve(1)) return nullptr;
      PyBytes_AS_STRING(result.get())[used++] = '\n';
    }
  }
  PyObject* resized = result.release();
  if (_PyBytes_Resize(&resized, static_cast<Py_ssize_t>(used)) < 0) return nullptr;
  return resized;
}

PyMethodDef join_fields_methods[] = {
    method<join_fields>("_join_fields", kDoc),
    kEndOfMethods,
};

}  // namespace

int add_join_fields(PyObject* module) { return PyModule_AddFunctions(module, join_fields_methods); }

}  // namespace varezuzad::py
