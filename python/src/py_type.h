// PyType<Value>: how every class of the module wraps its C++ state.
//
// An object of such a class is the PyObject header followed by one `Value`, a plain C++ struct
// that knows nothing of the C API. make() allocates the object and constructs the value in
// place; the class's deallocator destroys it. The compiler therefore constructs the members
// in declaration order and destroys them in reverse: a member that depends on another (an
// analysis state over the dictionary handle, a cursor over its lexicon) is declared after it
// and so is destroyed first.
//
// Thread-safety: create() runs at module execution; make() and the deallocator run with the
// GIL held. of() is plain address arithmetic and may be used anywhere the object is alive.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <new>
#include <utility>

#include "py_errors.h"
#include "py_ref.h"

namespace varezuzad::py {

// What create() needs to know about a class besides its value type.
struct TypeSpec {
  const char* name;    // qualified name, "varezuzad.Tokenizer"; the module attribute is the last part
  const char* module;  // the class's __module__
  const char* doc;     // class docstring, or nullptr
  // The class's slots, without Py_tp_dealloc and Py_tp_doc (create() adds them). A class
  // without Py_tp_new cannot be instantiated from Python.
  std::initializer_list<PyType_Slot> slots;
};

// Creates a class from `spec` (a new reference; nullptr with an exception set).
PyTypeObject* create_type(const TypeSpec& spec, size_t basic_size, destructor dealloc);
// Adds a class to the module under its own name; 0, or -1 with an exception set.
int add_type(PyObject* module, PyTypeObject* type);

template <class Value>
class PyType {
 public:
  // The value held by `object`, which must be an instance of this class.
  static Value& of(PyObject* object) {
    return *std::launder(reinterpret_cast<Value*>(reinterpret_cast<char*>(object) + kValueOffset));
  }
  // The object that holds `value`.
  static PyObject* object_of(Value& value) {
    return reinterpret_cast<PyObject*>(reinterpret_cast<char*>(&value) - kValueOffset);
  }
  static bool check(PyObject* object) { return type_ != nullptr && PyObject_TypeCheck(object, type_); }

  // A new object holding Value(args...), as a new reference; nullptr with an exception set.
  // An exception from the value's constructor propagates after the object's memory is freed.
  template <class... Args>
  static PyObject* make(Args&&... args) {
    if (type_ == nullptr) return raise_internal("a class of the module was used before the module created it");
    PyObject* object = type_->tp_alloc(type_, 0);
    if (object == nullptr) return nullptr;
    try {
      ::new (reinterpret_cast<char*>(object) + kValueOffset) Value(std::forward<Args>(args)...);
    } catch (...) {
      free_object(object);
      throw;
    }
    return object;
  }

  // Creates the class (at module execution); the class stays alive through this template as
  // well as through the module. Returns the class (borrowed), or nullptr with an exception set.
  static PyTypeObject* create(const TypeSpec& spec) {
    PyTypeObject* type = create_type(spec, kValueOffset + sizeof(Value), &dealloc);
    if (type == nullptr) return nullptr;
    Py_XSETREF(type_, type);
    return type_;
  }

 private:
  static_assert(alignof(Value) <= alignof(std::max_align_t), "the object allocator aligns to max_align_t");
  static constexpr size_t kValueOffset = (sizeof(PyObject) + alignof(Value) - 1) / alignof(Value) * alignof(Value);

  static void dealloc(PyObject* object) noexcept {
    of(object).~Value();
    free_object(object);
  }
  // Heap-type instances own a reference to their class (taken by tp_alloc).
  static void free_object(PyObject* object) noexcept {
    PyTypeObject* type = Py_TYPE(object);
    type->tp_free(object);
    Py_DECREF(type);
  }

  inline static PyTypeObject* type_ = nullptr;
};

}  // namespace varezuzad::py
