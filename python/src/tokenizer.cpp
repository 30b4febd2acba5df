#include "tokenizer.h"

#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "analysis/stateful_tokenizer.h"
#include "args.h"
#include "dic/word_info/info_subset.h"
#include "module_items.h"
#include "morpheme.h"
#include "py_errors.h"
#include "use_state.h"

namespace varezuzad::py {
namespace {

using analysis::SplitMode;
using dic::InfoSubset;

constexpr const char* kModeTextError = "Mode must be one of \"A\", \"B\", or \"C\" (in lower or upper case).";
constexpr const char* kInUse =
    "Tokenizer is already in use. A Tokenizer instance cannot be used concurrently; create a separate Tokenizer "
    "per thread or guard calls externally";
constexpr const char* kOutTwice = "out was used twice at the same time";
constexpr const char* kTokenizeContext = "Error during tokenization";

// ---- SplitMode ------------------------------------------------------------------------------

constexpr const char* kSplitModeDoc =
    "SplitMode(mode=None) -> SplitMode\n"
    "--\n"
    "\n"
    "Unit to split text.\n"
    "\n"
    "A == short mode\n"
    "B == middle mode\n"
    "C == long mode\n"
    "\n"
    ":param mode: str to parse: one of \"A\", \"B\", \"C\" in upper or lower case. None gives C.\n"
    ":type mode: str | None";

struct SplitModeObject {
  PyObject_HEAD
  SplitMode mode;
};

PyTypeObject* split_mode_type = nullptr;
PyObject* split_mode_singletons[3] = {nullptr, nullptr, nullptr};

PyObject* make_split_mode(PyTypeObject* type, SplitMode mode) {
  auto* self = reinterpret_cast<SplitModeObject*>(type->tp_alloc(type, 0));
  if (self == nullptr) return nullptr;
  self->mode = mode;
  return reinterpret_cast<PyObject*>(self);
}

bool mode_from_text(PyObject* value, SplitMode& out) {
  Py_ssize_t size = 0;
  const char* data = PyUnicode_AsUTF8AndSize(value, &size);
  if (data == nullptr) return false;
  if (size == 1) {
    switch (data[0]) {
      case 'A':
      case 'a':
        out = SplitMode::A;
        return true;
      case 'B':
      case 'b':
        out = SplitMode::B;
        return true;
      case 'C':
      case 'c':
        out = SplitMode::C;
        return true;
      default:
        break;
    }
  }
  raise_message(kModeTextError);
  return false;
}

std::string str_text(PyObject* value) {
  PyRef text = PyRef::steal(PyObject_Str(value));
  if (!text) {
    PyErr_Clear();
    return "<unprintable>";
  }
  const char* data = PyUnicode_AsUTF8(text.get());
  if (data == nullptr) {
    PyErr_Clear();
    return "<unprintable>";
  }
  return data;
}

PyObject* split_mode_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  static const char* const kNames[] = {"mode"};
  static const Signature kSignature{"SplitMode", kNames, 0};
  PyObject* bound[1];
  if (!bind_call_arguments(kSignature, args, kwargs, bound)) return nullptr;
  SplitMode mode = SplitMode::C;
  if (given(bound[0])) {
    if (!PyUnicode_Check(bound[0])) {
      PyErr_Format(PyExc_TypeError, "argument 'mode' must be str, not %s", Py_TYPE(bound[0])->tp_name);
      return nullptr;
    }
    if (!mode_from_text(bound[0], mode)) return nullptr;
  }
  return make_split_mode(type, mode);
}

void split_mode_dealloc(PyObject* object) {
  PyTypeObject* type = Py_TYPE(object);
  type->tp_free(object);
  Py_DECREF(type);
}

PyObject* split_mode_repr(PyObject* object) {
  static const char* const kNames[] = {"SplitMode.A", "SplitMode.B", "SplitMode.C"};
  return PyUnicode_FromString(kNames[static_cast<int>(reinterpret_cast<SplitModeObject*>(object)->mode)]);
}

PyObject* split_mode_int(PyObject* object) {
  return PyLong_FromLong(static_cast<long>(reinterpret_cast<SplitModeObject*>(object)->mode));
}

Py_hash_t split_mode_hash(PyObject* object) {
  // Equal to the hash of the equal int.
  return static_cast<Py_hash_t>(reinterpret_cast<SplitModeObject*>(object)->mode);
}

PyObject* split_mode_richcompare(PyObject* left, PyObject* right, int op) {
  if (op != Py_EQ && op != Py_NE) Py_RETURN_NOTIMPLEMENTED;
  const long value = static_cast<long>(reinterpret_cast<SplitModeObject*>(left)->mode);
  long other = 0;
  if (PyObject_TypeCheck(right, split_mode_type)) {
    other = static_cast<long>(reinterpret_cast<SplitModeObject*>(right)->mode);
  } else if (PyLong_Check(right)) {
    int overflow = 0;
    other = PyLong_AsLongAndOverflow(right, &overflow);
    if (other == -1 && PyErr_Occurred()) return nullptr;
    if (overflow != 0) other = -1;  // never equal
  } else {
    Py_RETURN_NOTIMPLEMENTED;
  }
  const bool equal = value == other;
  return PyBool_FromLong((op == Py_EQ) == equal);
}

PyNumberMethods split_mode_number{};

PyType_Slot split_mode_slots[] = {
    {Py_tp_new, reinterpret_cast<void*>(split_mode_new)},
    {Py_tp_dealloc, reinterpret_cast<void*>(split_mode_dealloc)},
    {Py_tp_repr, reinterpret_cast<void*>(split_mode_repr)},
    {Py_tp_hash, reinterpret_cast<void*>(split_mode_hash)},
    {Py_tp_richcompare, reinterpret_cast<void*>(split_mode_richcompare)},
    {Py_nb_int, reinterpret_cast<void*>(split_mode_int)},
    {Py_tp_doc, const_cast<char*>(kSplitModeDoc)},
    {0, nullptr},
};

PyType_Spec split_mode_spec = {
    "varezuzad.SplitMode", sizeof(SplitModeObject), 0, Py_TPFLAGS_DEFAULT, split_mode_slots,
};

// ---- Tokenizer ------------------------------------------------------------------------------

constexpr const char* kTokenizerDoc = "A velkari tokenizer\n\nCreate using Dictionary.create method.";

constexpr const char* kTokenizeDoc =
    "tokenize(self, /, text: str, mode=None, logger=None, out=None) -> MorphemeList\n"
    "--\n"
    "\n"
    "Break text into morphemes.\n"
    "\n"
    "A Tokenizer instance cannot be used concurrently from multiple threads: for parallel work,\n"
    "share one Dictionary and create one Tokenizer per thread. A concurrent call on the same\n"
    "instance raises varezuzad.errors.VelkariError.\n"
    "\n"
    ":param text: text to analyze.\n"
    ":param mode: analysis mode for this call only. This parameter is deprecated:\n"
    "    create a tokenizer with the wanted mode instead.\n"
    ":param logger: ignored, kept for compatibility.\n"
    ":param out: a MorphemeList to fill with the result instead of creating a new one.\n"
    "    Morphemes taken from it earlier then describe the new result.\n"
    ":type text: str\n"
    ":type mode: SplitMode | str | None\n"
    ":type out: MorphemeList | None";

struct TokenizerObject {
  PyObject_HEAD
  UseState state;
  Handle handle;
  std::unique_ptr<analysis::StatefulTokenizer> tokenizer;
  ProjectorRef projector;
};

PyTypeObject* tokenizer_type = nullptr;

void tokenizer_dealloc(PyObject* object) {
  auto* self = reinterpret_cast<TokenizerObject*>(object);
  PyTypeObject* type = Py_TYPE(object);
  self->projector.~ProjectorRef();
  self->tokenizer.~unique_ptr();
  self->handle.~Handle();
  self->state.~UseState();
  type->tp_free(object);
  Py_DECREF(type);
}

// Restores the tokenizer's mode on every path out of tokenize().
class ModeRestore {
 public:
  ModeRestore(analysis::StatefulTokenizer& tokenizer, SplitMode mode) : tokenizer_(&tokenizer), saved_(mode) {}
  ~ModeRestore() { tokenizer_->set_mode(saved_); }

 private:
  analysis::StatefulTokenizer* tokenizer_;
  SplitMode saved_;
};

PyObject* tokenizer_tokenize(PyObject* object, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  static const char* const kNames[] = {"text", "mode", "logger", "out"};
  static const Signature kSignature{"tokenize", kNames, 1};
  auto* self = reinterpret_cast<TokenizerObject*>(object);
  PyObject* bound[4];
  if (!bind_arguments(kSignature, args, nargs, kwnames, bound)) return nullptr;
  std::string_view text;
  if (!text_argument(bound[0], "text", text)) return nullptr;
  MorphemeListObject* out = nullptr;
  if (!out_argument(bound[3], out)) return nullptr;
  SplitMode mode = SplitMode::C;
  const bool mode_given = given(bound[1]);
  if (mode_given && !convert_mode(bound[1], mode)) return nullptr;

  ExclusiveUse use(self->state);
  if (!use) return raise_message(kInUse);
  analysis::StatefulTokenizer& tokenizer = *self->tokenizer;
  std::optional<ModeRestore> restore;
  if (mode_given) {
    tokenizer.set_subset(InfoSubset{widen_subset(tokenizer.subset().bits | split_field(mode))});
    restore.emplace(tokenizer, tokenizer.mode());
    tokenizer.set_mode(mode);
  }

  // The analysis runs without the GIL, so tokenizers on other threads work in parallel.
  Status status;
  Py_BEGIN_ALLOW_THREADS
  tokenizer.reset().push_str(text);
  status = tokenizer.do_tokenize();
  Py_END_ALLOW_THREADS
  if (!status) return raise_error(kTokenizeContext, status.error());

  PyRef list;
  if (out != nullptr) {
    list = PyRef::borrow(reinterpret_cast<PyObject*>(out));
  } else {
    list = PyRef::steal(reinterpret_cast<PyObject*>(new_morpheme_list(self->handle, self->projector)));
    if (!list) return nullptr;
  }
  auto* target = reinterpret_cast<MorphemeListObject*>(list.get());
  ExclusiveUse list_use(target->state);
  if (!list_use) return raise_message(kOutTwice);
  analysis::MorphemeList& core = target->rebind_analysed(self->handle, self->projector);
  if (Status collected = core.collect_results(tokenizer); !collected) {
    return raise_error(kTokenizeContext, collected.error());
  }
  return list.release();
}

PyObject* tokenizer_mode(PyObject* object, void*) {
  auto* self = reinterpret_cast<TokenizerObject*>(object);
  SharedUse use(self->state);
  if (!use) return raise_runtime(kAlreadyMutablyBorrowed);
  PyObject* mode = split_mode_singletons[static_cast<int>(self->tokenizer->mode())];
  return Py_NewRef(mode);
}

PyMethodDef tokenizer_methods[] = {
    {"tokenize", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(tokenizer_tokenize)),
     METH_FASTCALL | METH_KEYWORDS, kTokenizeDoc},
    {nullptr, nullptr, 0, nullptr},
};

PyGetSetDef tokenizer_getset[] = {
    {"mode", tokenizer_mode, nullptr, "SplitMode of the tokenizer.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyType_Slot tokenizer_slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(tokenizer_dealloc)},
    {Py_tp_methods, tokenizer_methods},
    {Py_tp_getset, tokenizer_getset},
    {Py_tp_doc, const_cast<char*>(kTokenizerDoc)},
    {0, nullptr},
};

PyType_Spec tokenizer_spec = {
    "varezuzad.Tokenizer", sizeof(TokenizerObject), 0, Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION,
    tokenizer_slots,
};

}  // namespace

bool convert_mode(PyObject* value, SplitMode& out) {
  if (PyUnicode_Check(value)) return mode_from_text(value, out);
  if (split_mode_type != nullptr && PyObject_TypeCheck(value, split_mode_type)) {
    out = reinterpret_cast<SplitModeObject*>(value)->mode;
    return true;
  }
  const std::string value_text = str_text(value);
  const std::string type_text = str_text(reinterpret_cast<PyObject*>(Py_TYPE(value)));
  raise_message("mode should be varezuzad.SplitMode or str, was " + value_text + ": " + type_text);
  return false;
}

bool convert_fields(PyObject* value, uint32_t& out) {
  if (!given(value)) {
    out = InfoSubset::kAll;
    return true;
  }
  if (!PyAnySet_Check(value)) {
    PyErr_Format(PyExc_TypeError, "argument 'fields' must be set, not %s", Py_TYPE(value)->tp_name);
    return false;
  }
  uint32_t bits = 0;
  PyRef iterator = PyRef::steal(PyObject_GetIter(value));
  if (!iterator) return false;
  while (PyRef item = PyRef::steal(PyIter_Next(iterator.get()))) {
    PyRef text = PyRef::steal(PyObject_Str(item.get()));
    if (!text) return false;
    Py_ssize_t size = 0;
    const char* data = PyUnicode_AsUTF8AndSize(text.get(), &size);
    if (data == nullptr) return false;
    const std::string_view name(data, static_cast<size_t>(size));
    const auto bit = InfoSubset::field_bit(name);
    if (!bit) {
      raise_message("Invalid WordInfo field name " + std::string(name));
      return false;
    }
    bits |= *bit;
  }
  if (PyErr_Occurred()) return false;
  out = bits;
  return true;
}

uint32_t split_field(SplitMode mode) {
  switch (mode) {
    case SplitMode::A:
      return InfoSubset::kSplitA;
    case SplitMode::B:
      return InfoSubset::kSplitB;
    case SplitMode::C:
      return 0;
  }
  return 0;
}

uint32_t widen_subset(uint32_t bits) {
  if (bits & (InfoSubset::kNormalizedForm | InfoSubset::kDictionaryForm)) bits |= InfoSubset::kSurface;
  if (bits & (InfoSubset::kSplitC | InfoSubset::kSplitB | InfoSubset::kSplitA)) bits |= InfoSubset::kIndexFormLength;
  return bits;
}

PyObject* new_tokenizer(const Handle& handle, SplitMode mode, uint32_t subset, ProjectorRef projector) {
  if (tokenizer_type == nullptr) return raise_internal("Tokenizer type is not initialised");
  auto* self = reinterpret_cast<TokenizerObject*>(tokenizer_type->tp_alloc(tokenizer_type, 0));
  if (self == nullptr) return nullptr;
  new (&self->state) UseState();
  new (&self->handle) Handle(handle);
  new (&self->tokenizer) std::unique_ptr<analysis::StatefulTokenizer>(
      std::make_unique<analysis::StatefulTokenizer>(handle->context, false, mode));
  new (&self->projector) ProjectorRef(std::move(projector));
  self->tokenizer->set_subset(InfoSubset{widen_subset(subset | split_field(mode))});
  return reinterpret_cast<PyObject*>(self);
}

int add_split_mode(PyObject* module) {
  PyRef type = PyRef::steal(PyType_FromSpec(&split_mode_spec));
  if (!type) return -1;
  auto* type_object = reinterpret_cast<PyTypeObject*>(type.get());
  static const char* const kNames[] = {"A", "B", "C"};
  for (int i = 0; i < 3; ++i) {
    if (split_mode_singletons[i] == nullptr) {
      split_mode_singletons[i] = make_split_mode(type_object, static_cast<SplitMode>(i));
      if (split_mode_singletons[i] == nullptr) return -1;
    }
    if (PyObject_SetAttrString(type.get(), kNames[i], split_mode_singletons[i]) < 0) return -1;
  }
  if (add_type(module, type.get(), "SplitMode", "varezuzad.tokenizer") < 0) return -1;
  split_mode_type = type_object;  // the module keeps the reference
  return 0;
}

int add_tokenizer(PyObject* module) {
  PyRef type = PyRef::steal(PyType_FromSpec(&tokenizer_spec));
  if (!type) return -1;
  if (split_mode_singletons[2] != nullptr &&
      PyObject_SetAttrString(type.get(), "SplitMode", split_mode_singletons[2]) < 0) {
    return -1;
  }
  if (add_type(module, type.get(), "Tokenizer", "varezuzad.tokenizer") < 0) return -1;
  tokenizer_type = reinterpret_cast<PyTypeObject*>(type.get());
  return 0;
}

}  // namespace varezuzad::py
