// Argument binding and conversion for METH_FASTCALL | METH_KEYWORDS methods and constructors.
//
// Parameters are positional-or-keyword unless listed after `keyword_only_from`. Bound values
// are borrowed references (nullptr when not given). An optional parameter passed as None
// counts as not given: test with `given()`. Conversion failures raise TypeError or
// OverflowError naming the parameter.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "py_ref.h"

namespace varezuzad::py {

struct Signature {
  const char* function;                  // name used in TypeError texts
  std::span<const char* const> names;    // parameter names, in order (self excluded)
  size_t required = 0;                   // the first `required` parameters must be given
  size_t keyword_only_from = SIZE_MAX;   // index of the first keyword-only parameter
};

// The arguments of a METH_FASTCALL | METH_KEYWORDS call: `nargs` positional values followed by
// the values of the keywords named in `kwnames` (a tuple, or nullptr without keywords).
struct CallArgs {
  PyObject* const* args;
  Py_ssize_t nargs;
  PyObject* kwnames;
};

// Fills `out` (size == names.size()) or returns false with TypeError set.
bool bind_arguments(const Signature& signature, CallArgs call, std::span<PyObject*> out);

// The same for the ordinary (tuple, dict) calling convention of constructors (tp_new).
bool bind_call_arguments(const Signature& signature, PyObject* args, PyObject* kwargs, std::span<PyObject*> out);

inline bool given(PyObject* value) { return value != nullptr && value != Py_None; }

// TypeError "argument '<name>' must be <expected>, not <type of value>"; returns false.
bool wrong_argument_type(const char* name, const char* expected, PyObject* value);

// A str parameter as UTF-8 (valid while `value` lives).
bool text_argument(PyObject* value, const char* name, std::string_view& out);
// A str or path-like parameter ("Path | str") as a filesystem path text.
bool path_argument(PyObject* value, const char* name, std::string& out);
// An int parameter that must fit the target range; OverflowError otherwise.
bool int_argument(PyObject* value, const char* name, int64_t min, int64_t max, int64_t& out);
bool bool_argument(PyObject* value, const char* name, bool& out);

}  // namespace varezuzad::py
