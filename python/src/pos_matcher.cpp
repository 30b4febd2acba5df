/*
 * Builds PosMatcher objects that hold, as a hash set, the POS ids of one dictionary handle chosen
 * either by a predicate or by partial POS tuples. Calling a matcher tests a morpheme's POS id
 * against that set under shared use, and the set operators and ~ make new matchers over the same
 * handle. Iteration copies the ids into a sorted vector held by a separate iterator object, which
 * yields the dictionary's POS tuples one at a time under exclusive use.
 */
#include "pos_matcher.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "args.h"
#include "module_items.h"
#include "morpheme.h"
#include "py_call.h"
#include "py_errors.h"
#include "use_state.h"

namespace varezuzad::py {
namespace {

constexpr const char* kDoc =
    "A part-of-speech matcher which checks if a morpheme belongs to a set of part of speech.\n\n"
    "Create using Dictionary.pos_matcher method.\n\n"
    "Use `__call__(m: Morpheme) -> bool` to check whether a morpheme has matching POS.";

using PosSet = std::unordered_set<uint16_t>;

// The value of a PosMatcher object.
struct MatcherObject {
  Handle handle;
  // Every id is below handle->pos_count(), since each way of building a set only ever adds ids
  // from a loop over that range, or ids from sets already built that way.
  PosSet ids;
  UseState state;
};

// The value of a PosMatcherIterator object.
struct MatcherIterObject {
  Handle handle;
  std::vector<uint16_t> ids;  // ascending
  // Index into `ids` of the next POS to yield; the iterator is exhausted once it reaches
  // ids.size().
  size_t next = 0;
  UseState state;
};

using MatcherType = PyType<MatcherObject>;
using MatcherIterType = PyType<MatcherIterObject>;

// Calls `target` once per POS id, in id order, with that POS tuple, and adds the id when it
// returns True. A truthy non-bool such as 1 is a TypeError. On failure `ids` may hold a partial
// set, which the caller discards.
bool from_predicate(const Handle& handle, PyObject* target, PosSet& ids) {
  for (size_t id = 0; id < handle->pos_count(); ++id) {
    PyObject* pos = handle->pos_tuple(static_cast<uint16_t>(id));
    if (pos == nullptr) return false;
    PyRef result = PyRef::steal(PyObject_CallOneArg(target, pos));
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
  // None is a wildcard and items past the sixth are ignored, so (None,) matches every POS. Each
  // item goes through str() first, so an item 1 is compared as "1".
  const Py_ssize_t n = std::min<Py_ssize_t>(PyTuple_GET_SIZE(element), 6);
  for (Py_ssize_t k = 0; k < n; ++k) {
    PyObject* item = PyTuple_GET_ITEM(element, k);
    if (item == Py_None) continue;
    PyRef text = PyRef::steal(PyObject_Str(item));
    if (!text) return -1;
    // PyUnicode_Compare returns -1 both for "less than" and for an error, so only a pending
    // exception marks failure.
    const int equal = PyUnicode_Compare(text.get(), PyTuple_GET_ITEM(pos, k));
    if (equal == -1 && PyErr_Occurred()) return -1;
    if (equal != 0) return 0;
  }
  return 1;
}

// Every element must match at least one POS, or the whole call fails; an empty iterable gives an
// empty matcher.
bool from_iterable(const Handle& handle, PyObject* target, PosSet& ids) {
  PyRef iterator = PyRef::steal(PyObject_GetIter(target));
  if (!iterator) return false;
  // PyIter_Next returns null both at the end and on error; the final PyErr_Occurred check tells
  // the two apart.
  while (PyRef element = PyRef::steal(PyIter_Next(iterator.get()))) {
    if (!PyTuple_Check(element.get())) {
      PyErr_Format(PyExc_TypeError, "POS elements must be tuples, not %s", Py_TYPE(element.get())->tp_name);
      return false;
    }
    bool any = false;
    for (size_t id = 0; id < handle->pos_count(); ++id) {
      PyObject* pos = handle->pos_tuple(static_cast<uint16_t>(id));
      if (pos == nullptr) return false;
      const int m = matches(element.get(), pos);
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

PyObject* matcher_call(MatcherObject& self, PyObject* args, PyObject* kwargs) {
  static const char* const kNames[] = {"m"};
  static const Signature kSignature{"PosMatcher", kNames, 1};
  PyObject* bound[1];
  if (!bind_call_arguments(kSignature, args, kwargs, bound)) return nullptr;
  // Shared use fails at once, without waiting, if another caller holds the matcher exclusively.
  SharedUse use(self.state);
  if (!use) return raise_runtime(kAlreadyMutablyBorrowed);
  const int pos_id = pos_id_of_morpheme(bound[0]);
  if (pos_id < 0) return nullptr;
  return PyBool_FromLong(self.ids.contains(static_cast<uint16_t>(pos_id)));
}

Py_ssize_t matcher_len(MatcherObject& self) { return static_cast<Py_ssize_t>(self.ids.size()); }

PyObject* matcher_str(MatcherObject& self) { return PyUnicode_FromFormat("<PosMatcher:%zu pos>", self.ids.size()); }

PyObject* matcher_iter(MatcherObject& self) {
  // The hash set has no order, so the ids are copied and sorted; the iterator keeps its own
  // snapshot.
  std::vector<uint16_t> ids(self.ids.begin(), self.ids.end());
  std::sort(ids.begin(), ids.end());
  return MatcherIterType::make(self.handle, std::move(ids));
}

// The complement is taken over 0..pos_count()-1 of this matcher's dictionary.
PyObject* matcher_invert(MatcherObject& self) {
  PosSet ids;
  for (size_t id = 0; id < self.handle->pos_count(); ++id) {
    if (!self.ids.contains(static_cast<uint16_t>(id))) ids.insert(static_cast<uint16_t>(id));
  }
  return MatcherType::make(self.handle, std::move(ids));
}

enum class SetOp { Difference, Intersection, Union };

// The operand types are not known here: Python calls a number slot of the left operand's class
// with operands of any type.
PyObject* combine(PyObject* left, PyObject* right, SetOp op) {
  // Returning NotImplemented lets Python try the other operand's reflected slot or raise TypeError
  // itself.
  if (!MatcherType::check(left) || !MatcherType::check(right)) Py_RETURN_NOTIMPLEMENTED;
  const MatcherObject& a = MatcherType::of(left);
  const MatcherObject& b = MatcherType::of(right);
  // POS ids only mean the same POS within one dictionary, so matchers of different handles are
  // refused.
  if (a.handle != b.handle) return raise_internal("incompatible dictionaries");
  PosSet ids;
  switch (op) {
    case SetOp::Difference:
      for (uint16_t id : a.ids) {
        if (!b.ids.contains(id)) ids.insert(id);
      }
      break;
    case SetOp::Intersection:
      for (uint16_t id : a.ids) {
        if (b.ids.contains(id)) ids.insert(id);
      }
      break;
    case SetOp::Union:
      ids = a.ids;
      ids.insert(b.ids.begin(), b.ids.end());
      break;
  }
  return MatcherType::make(a.handle, std::move(ids));
}

PyObject* matcher_sub(PyObject* a, PyObject* b) { return combine(a, b, SetOp::Difference); }
PyObject* matcher_and(PyObject* a, PyObject* b) { return combine(a, b, SetOp::Intersection); }
PyObject* matcher_or(PyObject* a, PyObject* b) { return combine(a, b, SetOp::Union); }

PyObject* matcher_iter_next(MatcherIterObject& self) {
  ExclusiveUse use(self.state);
  if (!use) return raise_runtime(kAlreadyBorrowed);
  // Null with no exception set is how tp_iternext signals StopIteration.
  if (self.next >= self.ids.size()) return nullptr;  // StopIteration
  PyObject* pos = self.handle->pos_tuple(self.ids[self.next++]);
  return pos != nullptr ? Py_NewRef(pos) : nullptr;
}

}  // namespace

PyObject* new_pos_matcher(const Handle& handle, PyObject* target) {
  PosSet ids;
  // Any callable is taken as a predicate, even one that is also iterable; anything else must be an
  // iterable of tuples.
  const bool ok = PyCallable_Check(target) ? from_predicate(handle, target, ids) : from_iterable(handle, target, ids);
  if (!ok) return nullptr;
  return MatcherType::make(handle, std::move(ids));
}

int add_pos_matcher(PyObject* module) {
  PyTypeObject* matcher = MatcherType::create({
      .name = "varezuzad.PosMatcher",
      .module = "varezuzad.pos_matcher",
      .doc = kDoc,
      .slots = {slot<Py_tp_call, matcher_call>(),
                slot<Py_tp_str, matcher_str>(),
                slot<Py_tp_iter, matcher_iter>(),
                slot<Py_sq_length, matcher_len>(),
                slot<Py_nb_invert, matcher_invert>(),
                slot<Py_nb_subtract, matcher_sub>(),
                slot<Py_nb_and, matcher_and>(),
                slot<Py_nb_or, matcher_or>()},
  });
  if (add_type(module, matcher) < 0) return -1;
  // Not a module attribute: made only by iter(PosMatcher).
  PyTypeObject* iterator = MatcherIterType::create({
      .name = "varezuzad.PosMatcherIterator",
      .module = "varezuzad.pos_matcher",
      .doc = "An iterator over POS tuples in the PosPatcher",
      .slots = {slot<Py_tp_iter, PyObject_SelfIter>(), slot<Py_tp_iternext, matcher_iter_next>()},
  });
  return iterator == nullptr ? -1 : 0;
}

}  // namespace varezuzad::py
