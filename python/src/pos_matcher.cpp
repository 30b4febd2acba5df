#include "pos_matcher.h"

#include <algorithm>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

#include "args.h"
#include "module_items.h"
#include "morpheme.h"
#include "py_errors.h"
#include "use_state.h"

namespace varezuzad::py {
namespace {

constexpr const char* kDoc =
    "A part-of-speech matcher which checks if a morpheme belongs to a set of part of speech.\n\n"
    "Create using Dictionary.pos_matcher method.\n\n"
    "Use `__call__(m: Morpheme) -> bool` to check whether a morpheme has matching POS.";

using PosSet = std::unordered_set<uint16_t>;

struct MatcherObject {
  PyObject_HEAD
  UseState state;
  Handle handle;
  PosSet ids;
};

struct MatcherIterObject {
  PyObject_HEAD
  UseState state;
  Handle handle;
  std::vector<uint16_t> ids;
  size_t next;
};

PyTypeObject* matcher_type = nullptr;
PyTypeObject* matcher_iter_type = nullptr;

PyObject* make_matcher(const Handle& handle, PosSet ids) {
  auto* self = reinterpret_cast<MatcherObject*>(matcher_type->tp_alloc(matcher_type, 0));
  if (self == nullptr) return nullptr;
  new (&self->state) UseState();
  new (&self->handle) Handle(handle);
  new (&self->ids) PosSet(std::move(ids));
  return reinterpret_cast<PyObject*>(self);
}

void matcher_dealloc(PyObject* object) {
  auto* self = reinterpret_cast<MatcherObject*>(object);
  PyTypeObject* type = Py_TYPE(object);
  self->ids.~PosSet();
  self->handle.~Handle();
  self->state.~UseState();
  type->tp_free(object);
  Py_DECREF(type);
}

bool from_predicate(const Handle& handle, PyObject* target, PosSet& ids) {
  for (size_t id = 0; id < handle->pos_count(); ++id) {
    PyRef result = PyRef::steal(PyObject_CallOneArg(target, handle->pos_tuple(static_cast<uint16_t>(id))));
    if (!result) return false;
    if (!PyBool_Check(result.get())) {
      PyErr_Format(PyExc_TypeError, "the POS predicate must return bool, not %s", Py_TYPE(result.get())->tp_name);
      return false;
    }
    if (result.get() == Py_True) ids.insert(static_cast<uint16_t>(id));
  }
  return true;
}

// Whether the partial POS `element` (a tuple) matches POS `pos`; -1 with an exception set.
int matches(PyObject* element, PyObject* pos) {
  const Py_ssize_t n = std::min<Py_ssize_t>(PyTuple_GET_SIZE(element), 6);
  for (Py_ssize_t k = 0; k < n; ++k) {
    PyObject* item = PyTuple_GET_ITEM(element, k);
    if (item == Py_None) continue;
    PyRef text = PyRef::steal(PyObject_Str(item));
    if (!text) return -1;
    const int equal = PyUnicode_Compare(text.get(), PyTuple_GET_ITEM(pos, k));
    if (equal == -1 && PyErr_Occurred()) return -1;
    if (equal != 0) return 0;
  }
  return 1;
}

bool from_iterable(const Handle& handle, PyObject* target, PosSet& ids) {
  PyRef iterator = PyRef::steal(PyObject_GetIter(target));
  if (!iterator) return false;
  while (PyRef element = PyRef::steal(PyIter_Next(iterator.get()))) {
    if (!PyTuple_Check(element.get())) {
      PyErr_Format(PyExc_TypeError, "POS elements must be tuples, not %s", Py_TYPE(element.get())->tp_name);
      return false;
    }
    bool any = false;
    for (size_t id = 0; id < handle->pos_count(); ++id) {
      const int m = matches(element.get(), handle->pos_tuple(static_cast<uint16_t>(id)));
      if (m < 0) return false;
      if (m == 1) {
        ids.insert(static_cast<uint16_t>(id));
        any = true;
      }
    }
    if (!any) {
      PyRef repr = PyRef::steal(PyObject_Repr(element.get()));
      if (!repr) return false;
      const char* text = PyUnicode_AsUTF8(repr.get());
      if (text == nullptr) return false;
      raise_message("POS " + std::string(text) + " did not match any elements");
      return false;
    }
  }
  return !PyErr_Occurred();
}

PyObject* matcher_call(PyObject* object, PyObject* args, PyObject* kwargs) {
  static const char* const kNames[] = {"m"};
  static const Signature kSignature{"PosMatcher", kNames, 1};
  auto* self = reinterpret_cast<MatcherObject*>(object);
  PyObject* bound[1];
  if (!bind_call_arguments(kSignature, args, kwargs, bound)) return nullptr;
  SharedUse use(self->state);
  if (!use) return raise_runtime(kAlreadyMutablyBorrowed);
  const int pos_id = pos_id_of_morpheme(bound[0]);
  if (pos_id < 0) return nullptr;
  return PyBool_FromLong(self->ids.contains(static_cast<uint16_t>(pos_id)));
}

Py_ssize_t matcher_len(PyObject* object) { return static_cast<Py_ssize_t>(reinterpret_cast<MatcherObject*>(object)->ids.size()); }

PyObject* matcher_str(PyObject* object) {
  return PyUnicode_FromFormat("<PosMatcher:%zu pos>", reinterpret_cast<MatcherObject*>(object)->ids.size());
}

PyObject* matcher_iter(PyObject* object) {
  auto* self = reinterpret_cast<MatcherObject*>(object);
  auto* it = reinterpret_cast<MatcherIterObject*>(matcher_iter_type->tp_alloc(matcher_iter_type, 0));
  if (it == nullptr) return nullptr;
  new (&it->state) UseState();
  new (&it->handle) Handle(self->handle);
  new (&it->ids) std::vector<uint16_t>(self->ids.begin(), self->ids.end());
  std::sort(it->ids.begin(), it->ids.end());
  it->next = 0;
  return reinterpret_cast<PyObject*>(it);
}

PyObject* matcher_invert(PyObject* object) {
  auto* self = reinterpret_cast<MatcherObject*>(object);
  PosSet ids;
  for (size_t id = 0; id < self->handle->pos_count(); ++id) {
    if (!self->ids.contains(static_cast<uint16_t>(id))) ids.insert(static_cast<uint16_t>(id));
  }
  return make_matcher(self->handle, std::move(ids));
}

enum class SetOp { Difference, Intersection, Union };

PyObject* combine(PyObject* left, PyObject* right, SetOp op) {
  if (!PyObject_TypeCheck(left, matcher_type) || !PyObject_TypeCheck(right, matcher_type)) Py_RETURN_NOTIMPLEMENTED;
  auto* a = reinterpret_cast<MatcherObject*>(left);
  auto* b = reinterpret_cast<MatcherObject*>(right);
  if (a->handle != b->handle) return raise_internal("incompatible dictionaries");
  PosSet ids;
  switch (op) {
    case SetOp::Difference:
      for (uint16_t id : a->ids) {
        if (!b->ids.contains(id)) ids.insert(id);
      }
      break;
    case SetOp::Intersection:
      for (uint16_t id : a->ids) {
        if (b->ids.contains(id)) ids.insert(id);
      }
      break;
    case SetOp::Union:
      ids = a->ids;
      ids.insert(b->ids.begin(), b->ids.end());
      break;
  }
  return make_matcher(a->handle, std::move(ids));
}

PyObject* matcher_sub(PyObject* a, PyObject* b) { return combine(a, b, SetOp::Difference); }
PyObject* matcher_and(PyObject* a, PyObject* b) { return combine(a, b, SetOp::Intersection); }
PyObject* matcher_or(PyObject* a, PyObject* b) { return combine(a, b, SetOp::Union); }

PyType_Slot matcher_slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(matcher_dealloc)},
    {Py_tp_call, reinterpret_cast<void*>(matcher_call)},
    {Py_tp_str, reinterpret_cast<void*>(matcher_str)},
    {Py_tp_iter, reinterpret_cast<void*>(matcher_iter)},
    {Py_sq_length, reinterpret_cast<void*>(matcher_len)},
    {Py_nb_invert, reinterpret_cast<void*>(matcher_invert)},
    {Py_nb_subtract, reinterpret_cast<void*>(matcher_sub)},
    {Py_nb_and, reinterpret_cast<void*>(matcher_and)},
    {Py_nb_or, reinterpret_cast<void*>(matcher_or)},
    {Py_tp_doc, const_cast<char*>(kDoc)},
    {0, nullptr},
};

PyType_Spec matcher_spec = {
    "varezuzad.PosMatcher", sizeof(MatcherObject), 0, Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION,
    matcher_slots,
};

void matcher_iter_dealloc(PyObject* object) {
  auto* self = reinterpret_cast<MatcherIterObject*>(object);
  PyTypeObject* type = Py_TYPE(object);
  self->ids.~vector();
  self->handle.~Handle();
  self->state.~UseState();
  type->tp_free(object);
  Py_DECREF(type);
}

PyObject* matcher_iter_self(PyObject* object) { return Py_NewRef(object); }

PyObject* matcher_iter_next(PyObject* object) {
  auto* self = reinterpret_cast<MatcherIterObject*>(object);
  ExclusiveUse use(self->state);
  if (!use) return raise_runtime(kAlreadyBorrowed);
  if (self->next >= self->ids.size()) return nullptr;
  return Py_NewRef(self->handle->pos_tuple(self->ids[self->next++]));
}

PyType_Slot matcher_iter_slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(matcher_iter_dealloc)},
    {Py_tp_iter, reinterpret_cast<void*>(matcher_iter_self)},
    {Py_tp_iternext, reinterpret_cast<void*>(matcher_iter_next)},
    {Py_tp_doc, const_cast<char*>("An iterator over POS tuples in the PosPatcher")},
    {0, nullptr},
};

PyType_Spec matcher_iter_spec = {
    "varezuzad.PosMatcherIterator", sizeof(MatcherIterObject), 0,
    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION, matcher_iter_slots,
};

}  // namespace

PyObject* new_pos_matcher(const Handle& handle, PyObject* target) {
  if (matcher_type == nullptr) return raise_internal("PosMatcher type is not initialised");
  PosSet ids;
  const bool ok = PyCallable_Check(target) ? from_predicate(handle, target, ids) : from_iterable(handle, target, ids);
  if (!ok) return nullptr;
  return make_matcher(handle, std::move(ids));
}

int add_pos_matcher(PyObject* module) {
  PyRef type = PyRef::steal(PyType_FromSpec(&matcher_spec));
  if (!type || add_type(module, type.get(), "PosMatcher", "varezuzad.pos_matcher") < 0) return -1;
  PyRef iter = PyRef::steal(PyType_FromSpec(&matcher_iter_spec));
  if (!iter) return -1;
  PyRef iter_module = PyRef::steal(PyUnicode_FromString("varezuzad.pos_matcher"));
  if (!iter_module || PyObject_SetAttrString(iter.get(), "__module__", iter_module.get()) < 0) return -1;
  matcher_type = reinterpret_cast<PyTypeObject*>(type.get());
  matcher_iter_type = reinterpret_cast<PyTypeObject*>(iter.release());  // not a module attribute
  return 0;
}

}  // namespace varezuzad::py
