// Calls from the interpreter into the binding.
//
// Every method, slot and function the module registers is an EntryPoint around a body
// written in C++ terms. The entry point
//   - hands the body the C++ value of `self` (PyType<Self>::of) when the body's first
//     parameter is `Self&`; a body whose parameters are all C types gets them unchanged;
//   - is the call guard: no C++ exception escapes into the interpreter. std::bad_alloc becomes
//     MemoryError, anything else the internal error (py_errors.h). On the normal path the
//     guard costs nothing: unwinding is table-driven.
// method(), read_only_property() and slot() build the C API tables from bodies and check at
// compile time that a body fits the slot it fills.
//
// Bodies that release the GIL do it through WithoutGil, so that an exception unwinding
// through them takes the GIL back before the guard raises.
#pragma once

#include <type_traits>

#include "args.h"
#include "py_errors.h"
#include "py_type.h"

namespace varezuzad::py {

// The value a failed call returns to the interpreter with the exception set.
template <class R>
constexpr R failure_value() {
  if constexpr (std::is_pointer_v<R>) {
    return nullptr;
  } else {
    return R(-1);
  }
}

template <auto Body, class Function = decltype(Body)>
struct EntryPoint;

// A body over C types: called as it is.
template <auto Body, class R, class... Args>
struct EntryPoint<Body, R (*)(Args...)> {
  static R call(Args... args) noexcept {
    try {
      return Body(args...);
    } catch (...) {
      raise_current_exception();
      return failure_value<R>();
    }
  }
};

// A body over the value of `self`.
template <auto Body, class R, class Self, class... Rest>
struct EntryPoint<Body, R (*)(Self&, Rest...)> {
  static R call(PyObject* self, Rest... rest) noexcept {
    try {
      return Body(PyType<Self>::of(self), rest...);
    } catch (...) {
      raise_current_exception();
      return failure_value<R>();
    }
  }
};

// A method-table entry. The body's parameters choose the calling convention:
//   (Self&)            METH_NOARGS
//   (Self&, CallArgs)  METH_FASTCALL | METH_KEYWORDS
//   (CallArgs)         the same without self: a module function, or with METH_STATIC in
//                      `extra_flags` a static method
template <auto Body>
PyMethodDef method(const char* name, const char* doc, int extra_flags = 0) {
  using Entry = EntryPoint<Body>;
  if constexpr (std::is_invocable_v<decltype(&Entry::call), PyObject*>) {
    PyCFunction noargs = [](PyObject* self, PyObject*) -> PyObject* { return Entry::call(self); };
    return {name, noargs, METH_NOARGS | extra_flags, doc};
  } else {
    _PyCFunctionFastWithKeywords fast = [](PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                                           PyObject* kwnames) -> PyObject* {
      if constexpr (std::is_invocable_v<decltype(&Entry::call), PyObject*, CallArgs>) {
        return Entry::call(self, CallArgs{args, nargs, kwnames});
      } else {
        return Entry::call(CallArgs{args, nargs, kwnames});
      }
    };
    // The method table stores every convention under the one PyCFunction type; the flags
    // tell the interpreter the real signature.
    return {name, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(fast)),
            METH_FASTCALL | METH_KEYWORDS | extra_flags, doc};
  }
}

inline constexpr PyMethodDef kEndOfMethods = {nullptr, nullptr, 0, nullptr};

// A getset-table entry for a read-only attribute computed by body(Self&).
template <auto Body>
PyGetSetDef read_only_property(const char* name, const char* doc) {
  getter get = [](PyObject* self, void*) -> PyObject* { return EntryPoint<Body>::call(self); };
  return {name, get, nullptr, doc, nullptr};
}

inline constexpr PyGetSetDef kEndOfProperties = {nullptr, nullptr, nullptr, nullptr, nullptr};

// The C signature of each type slot the module fills.
template <int Slot>
struct SlotSignature;
template <> struct SlotSignature<Py_tp_new> { using type = newfunc; };
template <> struct SlotSignature<Py_tp_repr> { using type = reprfunc; };
template <> struct SlotSignature<Py_tp_str> { using type = reprfunc; };
template <> struct SlotSignature<Py_tp_hash> { using type = hashfunc; };
template <> struct SlotSignature<Py_tp_call> { using type = ternaryfunc; };
template <> struct SlotSignature<Py_tp_richcompare> { using type = richcmpfunc; };
template <> struct SlotSignature<Py_tp_iter> { using type = getiterfunc; };
template <> struct SlotSignature<Py_tp_iternext> { using type = iternextfunc; };
template <> struct SlotSignature<Py_sq_length> { using type = lenfunc; };
template <> struct SlotSignature<Py_sq_item> { using type = ssizeargfunc; };
template <> struct SlotSignature<Py_mp_length> { using type = lenfunc; };
template <> struct SlotSignature<Py_mp_subscript> { using type = binaryfunc; };
template <> struct SlotSignature<Py_nb_bool> { using type = inquiry; };
template <> struct SlotSignature<Py_nb_int> { using type = unaryfunc; };
template <> struct SlotSignature<Py_nb_invert> { using type = unaryfunc; };
template <> struct SlotSignature<Py_nb_subtract> { using type = binaryfunc; };
template <> struct SlotSignature<Py_nb_and> { using type = binaryfunc; };
template <> struct SlotSignature<Py_nb_or> { using type = binaryfunc; };

// The address of a C function as the slot tables store it.
template <class Function>
void* function_address(Function* function) {
  return reinterpret_cast<void*>(function);
}

// A type slot filled by `Body`; does not compile when the body does not fit the slot.
template <int Slot, auto Body>
PyType_Slot slot() {
  typename SlotSignature<Slot>::type function = &EntryPoint<Body>::call;
  return {Slot, function_address(function)};
}

// The GIL released for the lifetime of this object, and taken back however the scope is left.
class WithoutGil {
 public:
  WithoutGil() : state_(PyEval_SaveThread()) {}
  WithoutGil(const WithoutGil&) = delete;
  WithoutGil& operator=(const WithoutGil&) = delete;
  ~WithoutGil() { PyEval_RestoreThread(state_); }

 private:
  PyThreadState* state_;
};

}  // namespace varezuzad::py
