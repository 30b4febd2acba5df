#include "pretokenizer.h"

#include <memory>
#include <optional>
#include <string_view>

#include "analysis/stateful_tokenizer.h"
#include "args.h"
#include "morpheme.h"
#include "per_thread.h"
#include "py_call.h"
#include "py_errors.h"
#include "py_text.h"
#include "tokenizer.h"
#include "use_state.h"

namespace varezuzad::py {
namespace {

using analysis::SplitMode;

constexpr const char* kClassDoc =
    "Binding for the Tokenizer, which handles threading for tokenization.\n\n"
    "Create using Dictionary.pre_tokenizer method.\n"
    "We use ThreadLocal for storing actual tokenizers.";

constexpr const char* kPreTokenizeDoc =
    "pre_tokenize($self, data)\n"
    "--\n"
    "\n"
    "Entry function for tokenization";

constexpr const char* kNestedCall =
    "VelkariPreTokenizer is already in use on this thread: a handler must not call the pre-tokenizer that called it";

// What one thread analyses with: its analysis state and the list its results are handed in.
struct ThreadSlot {
  ThreadSlot(const Handle& handle, SplitMode mode, uint32_t subset) : tokenizer(handle->context, false, mode) {
    tokenizer.set_subset(dic::InfoSubset{subset});
  }

  analysis::StatefulTokenizer tokenizer;
  PyRef list;  // the MorphemeList object, made on the thread's first call (with the GIL)
  UseState state;
};

// The value of a VelkariPreTokenizer object.
struct PreTokenizerObject {
  Handle handle;
  SplitMode mode;
  uint32_t subset;
  PyRef handler;           // null without a handler
  ProjectorRef projector;  // without a handler: null for slices of the given string
  PerThread<ThreadSlot> slots;  // over `handle`: declared after it, destroyed before it
};

using PreTokenizerType = PyType<PreTokenizerObject>;

// tokenizers.NormalizedString, imported once per process. Two threads racing here import the
// same class; the loser drops its reference.
PyObject* normalized_string_class() {
  static PyObject* cls = nullptr;
  if (cls != nullptr) return cls;
  PyRef module = PyRef::steal(PyImport_ImportModule("tokenizers"));
  if (!module) return nullptr;
  PyRef found = PyRef::steal(PyObject_GetAttrString(module.get(), "NormalizedString"));
  if (!found) return nullptr;
  if (cls == nullptr) cls = found.release();
  return cls;
}

// string.slice(slice(begin, end, 1)): the piece of the given normalized string.
PyObject* slice_of(PyObject* string, size_t begin, size_t end) {
  PyRef first = PyRef::steal(PyLong_FromSize_t(begin));
  PyRef last = PyRef::steal(PyLong_FromSize_t(end));
  PyRef step = PyRef::steal(PyLong_FromLong(1));
  if (!first || !last || !step) return nullptr;
  PyRef range = PyRef::steal(PySlice_New(first.get(), last.get(), step.get()));
  if (!range) return nullptr;
  return PyObject_CallMethod(string, "slice", "O", range.get());
}

// The pieces without a handler: slices of `string`, or new strings with the projected forms.
PyObject* pieces_of(const PreTokenizerObject& self, analysis::MorphemeList& morphemes, PyObject* string) {
  PyRef pieces = PyRef::steal(PyList_New(0));
  if (!pieces) return nullptr;
  PyObject* normalized_string = nullptr;
  if (self.projector && (normalized_string = normalized_string_class()) == nullptr) return nullptr;
  for (size_t i = 0; i < morphemes.size(); ++i) {
    PyRef piece;
    if (!self.projector) {
      piece = PyRef::steal(slice_of(string, morphemes.begin(i), morphemes.end(i)));
    } else {
      auto text = projected_surface(self.projector.get(), morphemes, i);
      if (!text) return raise_error(text.error());
      PyRef str = PyRef::steal(to_str(*text));
      if (!str) return nullptr;
      piece = PyRef::steal(PyObject_CallOneArg(normalized_string, str.get()));
    }
    if (!piece || PyList_Append(pieces.get(), piece.get()) < 0) return nullptr;
  }
  return pieces.release();
}

// self(index, string): the pieces of one normalized string.
PyObject* pre_tokenizer_call(PreTokenizerObject& self, PyObject* args, PyObject* kwargs) {
  static const char* const kNames[] = {"index", "string"};
  static const Signature kSignature{"VelkariPreTokenizer", kNames, 2};
  PyObject* bound[2];
  if (!bind_call_arguments(kSignature, args, kwargs, bound)) return nullptr;
  PyObject* index = bound[0];
  PyObject* string = bound[1];
  PyRef text_object = PyRef::steal(PyObject_Str(string));
  if (!text_object) return nullptr;
  std::string_view text;
  if (!text_argument(text_object.get(), "string", text)) return nullptr;

  ThreadSlot* slot = nullptr;
  std::optional<ExclusiveUse> use;
  Status status;
  {
    // Threads analyse in parallel, each on its own slot.
    WithoutGil unlocked;
    slot = &self.slots.local([&] { return std::make_unique<ThreadSlot>(self.handle, self.mode, self.subset); });
    use.emplace(slot->state);
    if (*use) {
      slot->tokenizer.reset().push_str(text);
      status = slot->tokenizer.do_tokenize();
    }
  }
  if (!*use) return raise_internal(kNestedCall);
  if (!status) return raise_error(status.error());

  ResultList list;
  if (!list.take(slot->list.get(), self.handle, self.handle->default_projector)) return nullptr;
  if (!slot->list) slot->list = PyRef::borrow(PyType<MorphemeListObject>::object_of(*list));
  analysis::MorphemeList& morphemes = list->rebind_analysed(self.handle, self.handle->default_projector);
  if (Status collected = morphemes.collect_results(slot->tokenizer); !collected) {
    return raise_error(collected.error());
  }
  if (!self.handler) return pieces_of(self, morphemes, string);
  // The handler reads the list: it is handed over free.
  PyRef filled = PyRef::steal(list.release());
  return PyObject_CallFunctionObjArgs(self.handler.get(), index, string, filled.get(), nullptr);
}

PyObject* pre_tokenizer_pre_tokenize(PreTokenizerObject& self, CallArgs call) {
  static const char* const kNames[] = {"data"};
  static const Signature kSignature{"pre_tokenize", kNames, 1};
  PyObject* bound[1];
  if (!bind_arguments(kSignature, call, bound)) return nullptr;
  return PyObject_CallMethod(bound[0], "split", "O", PreTokenizerType::object_of(self));
}

PyMethodDef pre_tokenizer_methods[] = {
    method<pre_tokenizer_pre_tokenize>("pre_tokenize", kPreTokenizeDoc),
    kEndOfMethods,
};

}  // namespace

PyObject* new_pre_tokenizer(const Handle& handle, SplitMode mode, uint32_t subset, PyRef handler,
                            ProjectorRef projector) {
  const uint32_t widened = widen_subset(subset | split_field(mode));
  PyRef object = PyRef::steal(PreTokenizerType::make(handle, mode, widened, std::move(handler), std::move(projector)));
  if (!object) return nullptr;
  PyRef module = PyRef::steal(PyImport_ImportModule("tokenizers.pre_tokenizers"));
  if (!module) return nullptr;
  PyRef pre_tokenizer_class = PyRef::steal(PyObject_GetAttrString(module.get(), "PreTokenizer"));
  if (!pre_tokenizer_class) return nullptr;
  PyRef custom = PyRef::steal(PyObject_GetAttrString(pre_tokenizer_class.get(), "custom"));
  if (!custom) return nullptr;
  return PyObject_CallOneArg(custom.get(), object.get());
}

int add_pre_tokenizer(PyObject*) {
  // Not a module attribute: made only by Dictionary.pre_tokenizer().
  PyTypeObject* type = PreTokenizerType::create({
      .name = "varezuzad.VelkariPreTokenizer",
      .module = "varezuzad.pretokenizer",
      .doc = kClassDoc,
      .slots = {{Py_tp_methods, pre_tokenizer_methods}, slot<Py_tp_call, pre_tokenizer_call>()},
  });
  return type == nullptr ? -1 : 0;
}

}  // namespace varezuzad::py
