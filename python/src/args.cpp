/*
 * Binds Python call arguments to a signature's parameter slots and converts bound values to C++
 * types. bind_call_arguments turns a tuple and dict into the fastcall layout for bind_arguments.
 * The *_argument converters then read the slots, and like the binders they return false with an
 * exception set on failure.
 */
#include "args.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace varezuzad::py {
// Positional values fill the first slots, and keyword values go to the slot whose name matches
// exactly. A slot stays nullptr only when nothing was passed, so an explicit None satisfies the
// required check.
bool bind_arguments(const Signature& signature, CallArgs call, std::span<PyObject*> out) {
  const auto [args, nargs, kwnames] = call;
  const size_t count = signature.names.size();
  const size_t positional_limit = std::min(count, signature.keyword_only_from);
  for (auto& slot : out) slot = nullptr;

  // With keyword_only_from 2 and four names, a third positional value already fails here.
  if (static_cast<size_t>(nargs) > positional_limit) {
    PyErr_Format(PyExc_TypeError, "%s() takes at most %zu positional arguments (%zd given)", signature.function,
                 positional_limit, nargs);
    return false;
  }
  for (Py_ssize_t i = 0; i < nargs; ++i) out[i] = args[i];

  const Py_ssize_t keyword_count = kwnames == nullptr ? 0 : PyTuple_GET_SIZE(kwnames);
  for (Py_ssize_t k = 0; k < keyword_count; ++k) {
    PyObject* key = PyTuple_GET_ITEM(kwnames, k);
    const char* key_text = PyUnicode_AsUTF8(key);
    if (key_text == nullptr) return false;
    size_t index = count;
    for (size_t i = 0; i < count; ++i) {
      if (std::strcmp(signature.names[i], key_text) == 0) {
        index = i;
        break;
      }
    }
    if (index == count) {
      PyErr_Format(PyExc_TypeError, "%s() got an unexpected keyword argument '%s'", signature.function, key_text);
      return false;
    }
    // A keyword naming a slot already filled, by a positional value or an earlier keyword, is
    // refused.
    if (out[index] != nullptr) {
      PyErr_Format(PyExc_TypeError, "%s() got multiple values for argument '%s'", signature.function, key_text);
      return false;
    }
    // Keyword values follow the positional ones in args, in kwnames order.
    out[index] = args[nargs + k];
  }

  // Checked in parameter order, so the first missing required parameter is the one named.
  for (size_t i = 0; i < signature.required; ++i) {
    if (out[i] == nullptr) {
      PyErr_Format(PyExc_TypeError, "%s() missing required argument '%s'", signature.function, signature.names[i]);
      return false;
    }
  }
  return true;
}

bool bind_call_arguments(const Signature& signature, PyObject* args, PyObject* kwargs, std::span<PyObject*> out) {
  const Py_ssize_t nargs = PyTuple_GET_SIZE(args);
  const Py_ssize_t keyword_count = kwargs == nullptr ? 0 : PyDict_GET_SIZE(kwargs);
  std::vector<PyObject*> values(static_cast<size_t>(nargs + keyword_count));
  for (Py_ssize_t i = 0; i < nargs; ++i) values[i] = PyTuple_GET_ITEM(args, i);
  PyRef kwnames;
  if (keyword_count != 0) {
    // PyTuple_SET_ITEM steals the reference Py_INCREF adds, so the tuple owns its keys and kwnames
    // releases them on return.
    kwnames = PyRef::steal(PyTuple_New(keyword_count));
    if (!kwnames) return false;
    Py_ssize_t pos = 0;
    Py_ssize_t index = 0;
    PyObject* key = nullptr;
    PyObject* value = nullptr;
    while (PyDict_Next(kwargs, &pos, &key, &value)) {
      Py_INCREF(key);
      PyTuple_SET_ITEM(kwnames.get(), index, key);
      values[nargs + index] = value;
      ++index;
    }
  }
  return bind_arguments(signature, CallArgs{values.data(), nargs, kwnames.get()}, out);
}

bool wrong_argument_type(const char* name, const char* expected, PyObject* value) {
  PyErr_Format(PyExc_TypeError, "argument '%s' must be %s, not %s", name, expected, Py_TYPE(value)->tp_name);
  return false;
}

bool text_argument(PyObject* value, const char* name, std::string_view& out) {
  if (!PyUnicode_Check(value)) return wrong_argument_type(name, "str", value);
  Py_ssize_t size = 0;
  const char* data = PyUnicode_AsUTF8AndSize(value, &size);
  if (data == nullptr) return false;  // lone surrogates: UnicodeEncodeError is raised
  out = std::string_view(data, static_cast<size_t>(size));
  return true;
}

bool path_argument(PyObject* value, const char* name, std::string& out) {
  // Any failure of PyOS_FSPath is cleared and replaced by the TypeError below.
  PyRef path = PyRef::steal(PyOS_FSPath(value));
  if (!path) {
    PyErr_Clear();
    return wrong_argument_type(name, "str or a path-like object", value);
  }
  if (PyBytes_Check(path.get())) {
    out.assign(PyBytes_AS_STRING(path.get()), static_cast<size_t>(PyBytes_GET_SIZE(path.get())));
    return true;
  }
  std::string_view text;
  if (!text_argument(path.get(), name, text)) return false;
  out.assign(text);
  return true;
}

bool int_argument(PyObject* value, const char* name, int64_t min, int64_t max, int64_t& out) {
  if (!PyLong_Check(value)) return wrong_argument_type(name, "int", value);
  int overflow = 0;
  // On overflow this returns -1 without an exception, so PyErr_Occurred separates a conversion
  // error from a real -1 or an overflow.
  long long number = PyLong_AsLongLongAndOverflow(value, &overflow);
  if (number == -1 && PyErr_Occurred()) return false;
  if (overflow != 0 || number < min || number > max) {
    PyErr_Format(PyExc_OverflowError, "argument '%s' is out of range [%lld, %lld]", name,
                 static_cast<long long>(min), static_cast<long long>(max));
    return false;
  }
  out = number;
  return true;
}

bool bool_argument(PyObject* value, const char* name, bool& out) {
  if (!PyBool_Check(value)) return wrong_argument_type(name, "bool", value);
  // PyBool_Check admits only True and False, so an int 1 is refused and identity with Py_True
  // suffices.
  out = value == Py_True;
  return true;
}

}  // namespace varezuzad::py
