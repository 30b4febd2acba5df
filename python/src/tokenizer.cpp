/*
 * Implements the Python SplitMode and Tokenizer types plus argument converters other classes
 * share. A SplitMode wraps one analysis::SplitMode, compares and hashes like the matching int, and
 * one singleton per mode is published by add_split_mode as SplitMode.A, B and C. A Tokenizer owns
 * a StatefulTokenizer over its dictionary handle's context, a projector and a use state;
 * tokenize() takes exclusive use, analyses with the GIL released, then fills a new or caller-given
 * MorphemeList. The InfoSubset given to the tokenizer is passed through widen_subset together with
 * the mode's split field, both at creation and when a per-call mode is given.
 */
#include "tokenizer.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "analysis/stateful_tokenizer.h"
#include "args.h"
#include "dic/word_info/info_subset.h"
#include "module_items.h"
#include "morpheme.h"
#include "pickling.h"
#include "py_call.h"
#include "py_errors.h"
#include "py_text.h"
#include "use_state.h"

namespace varezuzad::py {
namespace {

using analysis::SplitMode;
using dic::InfoSubset;

constexpr const char* kModeTextError = "Mode must be one of \"A\", \"B\", or \"C\" (in lower or upper case).";
constexpr const char* kInUse =
    "Tokenizer is already in use. A Tokenizer instance cannot be used concurrently; create a separate Tokenizer "
    "per thread or guard calls externally";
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

// The value of a SplitMode object.
struct SplitModeObject {
  SplitMode mode;
};

using SplitModeType = PyType<SplitModeObject>;

// Indexed by the mode's int value (A=0, B=1, C=2, as the casts and name tables here assume);
// created once by add_split_mode and never released, so tokenizer_mode can hand out new references
// to them.
PyObject* split_mode_singletons[3] = {nullptr, nullptr, nullptr};

// Accepts exactly one character, A, B or C in either case. A failed UTF-8 conversion returns false
// with Python's own error; any other text raises kModeTextError. Example: "b" gives B, while "BB"
// and "" both raise.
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

// Without a mode the default is C; a non-str raises a type error before parsing, so unlike
// convert_mode a SplitMode instance is rejected here.
PyObject* split_mode_new(PyTypeObject*, PyObject* args, PyObject* kwargs) {
  static const char* const kNames[] = {"mode"};
  static const Signature kSignature{"SplitMode", kNames, 0};
  PyObject* bound[1];
  if (!bind_call_arguments(kSignature, args, kwargs, bound)) return nullptr;
  SplitMode mode = SplitMode::C;
  if (given(bound[0])) {
    if (!PyUnicode_Check(bound[0])) {
      wrong_argument_type("mode", "str", bound[0]);
      return nullptr;
    }
    if (!mode_from_text(bound[0], mode)) return nullptr;
  }
  return SplitModeType::make(mode);
}

PyObject* split_mode_repr(SplitModeObject& self) {
  static const char* const kNames[] = {"SplitMode.A", "SplitMode.B", "SplitMode.C"};
  // Indexing relies on the mode value being 0, 1 or 2.
  return PyUnicode_FromString(kNames[static_cast<int>(self.mode)]);
}

PyObject* split_mode_int(SplitModeObject& self) { return PyLong_FromLong(static_cast<long>(self.mode)); }

// Equal to the hash of the equal int.
Py_hash_t split_mode_hash(SplitModeObject& self) { return static_cast<Py_hash_t>(self.mode); }

// Only == and != are supported; ordering returns NotImplemented. A SplitMode compares by mode and
// an int by value, so SplitMode.B == 1 is true; any other type returns NotImplemented so Python
// can fall back.
PyObject* split_mode_richcompare(SplitModeObject& self, PyObject* right, int op) {
  if (op != Py_EQ && op != Py_NE) Py_RETURN_NOTIMPLEMENTED;
  const long value = static_cast<long>(self.mode);
  long other = 0;
  if (SplitModeType::check(right)) {
    other = static_cast<long>(SplitModeType::of(right).mode);
  } else if (PyLong_Check(right)) {
    int overflow = 0;
    // The function returns -1 both on error and on overflow; PyErr_Occurred tells the error apart,
    // the flag tells the overflow apart.
    other = PyLong_AsLongAndOverflow(right, &overflow);
    if (other == -1 && PyErr_Occurred()) return nullptr;
    if (overflow != 0) other = -1;  // never equal
  } else {
    Py_RETURN_NOTIMPLEMENTED;
  }
  const bool equal = value == other;
  // Comparing (op == Py_EQ) with equal yields equal for == and its negation for !=.
  return PyBool_FromLong((op == Py_EQ) == equal);
}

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

// The value of a Tokenizer object.
struct TokenizerObject {
  Handle handle;
  std::unique_ptr<analysis::StatefulTokenizer> tokenizer;  // over `handle`
  ProjectorRef projector;
  UseState state;
};

using TokenizerType = PyType<TokenizerObject>;

// Restores the tokenizer's mode on every path out of tokenize().
class ModeRestore {
 public:
  // Only the mode is restored: a subset widened in tokenize() stays widened after the call.
  ModeRestore(analysis::StatefulTokenizer& tokenizer, SplitMode mode) : tokenizer_(&tokenizer), saved_(mode) {}
  ~ModeRestore() { tokenizer_->set_mode(saved_); }

 private:
  analysis::StatefulTokenizer* tokenizer_;
  SplitMode saved_;
};

// Every argument is bound and checked before exclusive use is taken, so a bad argument never marks
// the tokenizer busy; mode goes through convert_mode, so a str or a SplitMode both work.
PyObject* tokenizer_tokenize(TokenizerObject& self, CallArgs call) {
  static const char* const kNames[] = {"text", "mode", "logger", "out"};
  static const Signature kSignature{"tokenize", kNames, 1};
  PyObject* bound[4];
  if (!bind_arguments(kSignature, call, bound)) return nullptr;
  std::string_view text;
  if (!text_argument(bound[0], "text", text)) return nullptr;
  PyObject* out = nullptr;
  if (!out_argument(bound[3], out)) return nullptr;
  SplitMode mode = SplitMode::C;
  const bool mode_given = given(bound[1]);
  if (mode_given && !convert_mode(bound[1], mode)) return nullptr;

  // A second call on the same object while one is running fails at once with kInUse instead of
  // waiting.
  ExclusiveUse use(self.state);
  if (!use) return raise_message(kInUse);
  analysis::StatefulTokenizer& tokenizer = *self.tokenizer;
  std::optional<ModeRestore> restore;
  if (mode_given) {
    // The per-call mode needs its split list, so its field is ORed into the current subset and
    // widened before the mode changes; for C split_field adds nothing.
    tokenizer.set_subset(InfoSubset{widen_subset(tokenizer.subset().bits | split_field(mode))});
    // Emplaced before set_mode, so it saves the mode in effect now and every return path below
    // puts it back.
    restore.emplace(tokenizer, tokenizer.mode());
    tokenizer.set_mode(mode);
  }

  Status status;
  {
    // The analysis runs without the GIL, so tokenizers on other threads work in parallel.
    WithoutGil unlocked;
    // The previous input is cleared before this call's text is pushed, then the whole analysis
    // runs in do_tokenize.
    tokenizer.reset().push_str(text);
    status = tokenizer.do_tokenize();
  }
  if (!status) return raise_error(kTokenizeContext, status.error());

  ResultList list;
  // take() fills list from out or a new list; rebind_analysed then points its core at this handle
  // and projector before collect_results copies the tokenizer's result in.
  if (!list.take(out, self.handle, self.projector)) return nullptr;
  analysis::MorphemeList& core = list->rebind_analysed(self.handle, self.projector);
  // Collection still runs under exclusive use, because it reads the tokenizer's state.
  if (Status collected = core.collect_results(tokenizer); !collected) {
    return raise_error(kTokenizeContext, collected.error());
  }
  return list.release();
}

// The `fields` argument that gives `subset` again: None for all fields, else the names of its
// bits as a tuple. The bits without a name (0x020, 0x040) come back through widen_subset.
PyRef fields_argument_of(uint32_t subset) {
  // The names come out in table order, and each must be one field_bit recognises, since its result
  // is dereferenced without a check.
  static const char* const kNames[] = {"pos",     "surface", "reading_form",   "normalized_form",   "dictionary_form",
                                       "split_b", "split_a", "word_structure", "synonym_group_ids", "user_data"};
  // kAll maps to None; any other subset becomes a tuple, e.g. kSurface|kSplitA gives ("surface",
  // "split_a").
  if (subset == InfoSubset::kAll) return PyRef::borrow(Py_None);
  PyRef names = PyRef::steal(PyList_New(0));
  if (!names) return {};
  for (const char* name : kNames) {
    if ((subset & *InfoSubset::field_bit(name)) == 0) continue;
    PyRef text = PyRef::steal(PyUnicode_FromString(name));
    // On any failure an empty PyRef is returned, with the Python error set by the call that
    // failed.
    if (!text || PyList_Append(names.get(), text.get()) < 0) return {};
  }
  return PyRef::steal(PyList_AsTuple(names.get()));
}

// Pickles as (dictionary recipe, mode, fields, projection): unpickling makes a new tokenizer
// over the dictionary opened from the recipe.
PyObject* tokenizer_reduce(TokenizerObject& self) {
  static const char* const kModeNames[] = {"A", "B", "C"};
  // Shared use suffices because mode, subset and handle are only read; it still fails while
  // tokenize() holds exclusive use.
  SharedUse use(self.state);
  if (!use) return raise_runtime(kAlreadyMutablyBorrowed);
  PyRef fields = fields_argument_of(self.tokenizer->subset().bits);
  if (!fields) return nullptr;
  const std::string_view projection = config::projection_name(Projector::projection_of(self.projector));
  // The arguments are recipe, mode letter, fields and projection name; the projection uses s# with
  // an explicit size, because a string_view need not end in a NUL.
  return reduce_to("restore_tokenizer",
                   PyRef::steal(Py_BuildValue("(OsOs#)", self.handle->recipe.get(),
                                              kModeNames[static_cast<int>(self.tokenizer->mode())], fields.get(),
                                              projection.data(), static_cast<Py_ssize_t>(projection.size()))));
}

PyObject* tokenizer_mode(TokenizerObject& self) {
  SharedUse use(self.state);
  if (!use) return raise_runtime(kAlreadyMutablyBorrowed);
  // Returns a new reference to the matching singleton, so the property gives SplitMode.A, B or C
  // itself rather than a fresh object.
  return Py_NewRef(split_mode_singletons[static_cast<int>(self.tokenizer->mode())]);
}

PyMethodDef tokenizer_methods[] = {
    method<tokenizer_tokenize>("tokenize", kTokenizeDoc),
    method<tokenizer_reduce>("__reduce__",
        "__reduce__($self, /)\n--\n\n"
        "Pickles the tokenizer as its dictionary's recipe, mode, fields and projection: unpickling\n"
        "makes a new tokenizer over the dictionary opened anew, once per process."),
    kEndOfMethods,
};

PyGetSetDef tokenizer_properties[] = {
    read_only_property<tokenizer_mode>("mode", "SplitMode of the tokenizer."),
    kEndOfProperties,
};

}  // namespace

bool convert_mode(PyObject* value, SplitMode& out) {
  // A str is parsed by mode_from_text; any other type except SplitMode, ints included, raises with
  // the value and its type in the message.
  if (PyUnicode_Check(value)) return mode_from_text(value, out);
  if (SplitModeType::check(value)) {
    out = SplitModeType::of(value).mode;
    return true;
  }
  raise_message("mode should be varezuzad.SplitMode or str, was " + value_and_type(value));
  return false;
}

bool convert_fields(PyObject* value, uint32_t& out) {
  // Not given means every field; otherwise only a set is accepted.
  if (!given(value)) {
    out = InfoSubset::kAll;
    return true;
  }
  if (!PySet_Check(value)) return wrong_argument_type("fields", "set", value);
  uint32_t bits = 0;
  PyRef iterator = PyRef::steal(PyObject_GetIter(value));
  if (!iterator) return false;
  // PyIter_Next returns null both at the end and on error; the PyErr_Occurred check after the loop
  // tells the two apart.
  while (PyRef item = PyRef::steal(PyIter_Next(iterator.get()))) {
    // Each item is converted with str() before lookup, so a non-str item passes if its str() is a
    // field name.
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
  // out is written only on success, so a failure leaves the caller's value untouched; an empty set
  // gives 0.
  out = bits;
  return true;
}

// C has no split list of its own and adds no field; the trailing return covers values outside the
// enum.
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
  // Either form pulls in the surface, and any split list pulls in kIndexFormLength; e.g. kSplitA
  // alone becomes kSplitA|kIndexFormLength. The two rules do not feed each other, so their order
  // does not matter.
  if (bits & (InfoSubset::kNormalizedForm | InfoSubset::kDictionaryForm)) bits |= InfoSubset::kSurface;
  if (bits & (InfoSubset::kSplitC | InfoSubset::kSplitB | InfoSubset::kSplitA)) bits |= InfoSubset::kIndexFormLength;
  return bits;
}

PyObject* new_tokenizer(const Handle& handle, SplitMode mode, uint32_t subset, ProjectorRef projector) {
  // The tokenizer reads handle->context, and the Tokenizer object stores the handle beside it,
  // which keeps that context's data alive.
  auto tokenizer = std::make_unique<analysis::StatefulTokenizer>(handle->context, false, mode);
  // Mode A with subset kPos, for example, gives kPos|kSplitA|kIndexFormLength.
  tokenizer->set_subset(InfoSubset{widen_subset(subset | split_field(mode))});
  return TokenizerType::make(handle, std::move(tokenizer), std::move(projector));
}

int add_split_mode(PyObject* module) {
  PyTypeObject* type = SplitModeType::create({
      .name = "varezuzad.SplitMode",
      .module = "varezuzad.tokenizer",
      .doc = kSplitModeDoc,
      .slots = {slot<Py_tp_new, split_mode_new>(),
                slot<Py_tp_repr, split_mode_repr>(),
                slot<Py_tp_hash, split_mode_hash>(),
                slot<Py_tp_richcompare, split_mode_richcompare>(),
                slot<Py_nb_int, split_mode_int>()},
  });
  if (type == nullptr) return -1;
  static const char* const kNames[] = {"A", "B", "C"};
  for (int i = 0; i < 3; ++i) {
    // A singleton made by an earlier call is reused, so running this again still leaves one object
    // per mode.
    if (split_mode_singletons[i] == nullptr) {
      split_mode_singletons[i] = SplitModeType::make(static_cast<SplitMode>(i));
      if (split_mode_singletons[i] == nullptr) return -1;
    }
    if (PyObject_SetAttrString(reinterpret_cast<PyObject*>(type), kNames[i], split_mode_singletons[i]) < 0) {
      return -1;
    }
  }
  return add_type(module, type);
}

int add_tokenizer(PyObject* module) {
  PyTypeObject* type = TokenizerType::create({
      .name = "varezuzad.Tokenizer",
      .module = "varezuzad.tokenizer",
      .doc = kTokenizerDoc,
      .slots = {{Py_tp_methods, tokenizer_methods}, {Py_tp_getset, tokenizer_properties}},
  });
  if (type == nullptr) return -1;
  // The attribute is set only once add_split_mode has made the singletons; otherwise the type is
  // added without it.
  if (split_mode_singletons[2] != nullptr &&
      PyObject_SetAttrString(reinterpret_cast<PyObject*>(type), "SplitMode", split_mode_singletons[2]) < 0) {
    return -1;
  }
  return add_type(module, type);
}

}  // namespace varezuzad::py
