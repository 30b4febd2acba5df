/*
 * Python classes for morphemes and lists of them. A Morpheme object either points back at a
 * MorphemeList object by index, or owns a StandaloneMorpheme read straight from the lexicon.
 * Access routes each accessor to whichever of the two it has. A MorphemeList object holds either
 * an analysed core list or a vector of standalone morphemes, chosen by its `standalone` flag.
 * Reads of a list first check its UseState through SharedUse or has_writer(), and split() fills
 * its target through ResultList. add_morpheme_classes creates the list, morpheme and iterator
 * types in that order.
 */
#include "morpheme.h"

#include <string>
#include <string_view>

#include "args.h"
#include "module_items.h"
#include "py_call.h"
#include "py_errors.h"
#include "py_list.h"
#include "py_text.h"
#include "tokenizer.h"
#include "util/unicode.h"

namespace varezuzad::py {
namespace {

using analysis::SplitMode;
using dic::InfoSubset;
using dic::WordId;

constexpr const char* kOutTwice = "out was used twice at the same time";
constexpr const char* kExpectedAnalysed = "expected analyzed MorphemeList, got standalone morphemes";
constexpr const char* kSplitContext = "Error while splitting morpheme";
constexpr const char* kDictionaryFormContext = "Failed to load dictionary form morpheme";
constexpr const char* kNormalizedFormContext = "Failed to load normalized form morpheme";

// Returns the text as a new str, or sets the Result's error and returns what raise_error returns.
PyObject* text_or_raise(const Result<std::string_view>& text) {
  if (!text) return raise_error(text.error());
  return to_str(*text);
}

// The dictionary number a morpheme reports: that of its word id, -1 out of vocabulary.
long dictionary_number(WordId id) { return id.is_oov() ? -1 : static_cast<long>(id.dictionary_id()); }

// ---- Morpheme -------------------------------------------------------------------------------

// The value of a Morpheme object.
struct MorphemeObject {
  // Holding the list object keeps it alive for as long as the morpheme exists, even after the
  // caller drops the list.
  PyRef list;  // the MorphemeList object of an in-list morpheme; null for a standalone one
  // Position in the list's analysed core. The list can be refilled after this morpheme is made, so
  // Access checks it against the current size on every read.
  size_t index = 0;
  // Standalone only. Held out of line: morphemes of a list, by far the most made, stay small.
  std::unique_ptr<StandaloneMorpheme> own;
  // In-list morphemes use the list's projector instead, so a list rebound to another projector
  // changes what its morphemes report.
  ProjectorRef projector;  // standalone only
};

using MorphemeType = PyType<MorphemeObject>;
using ListType = PyType<MorphemeListObject>;

// The morpheme takes a new reference to the list object, so any number of morphemes may share one
// list.
PyObject* new_list_morpheme(MorphemeListObject& list, size_t index) {
  return MorphemeType::make(PyRef::borrow(ListType::object_of(list)), index);
}

// Gives an accessor the data of a morpheme: the analysed list and index of an in-list morpheme,
// or the standalone value. Accessors hold the GIL throughout, so checking that no writer is at
// work on the list stands for taking shared use of it (use_state.h).
class Access {
 public:
  // Checks run in order: a writer at work, a list turned standalone, then the index range. Each
  // failure sets an exception and leaves ok_ false. A standalone morpheme makes no check.
  explicit Access(MorphemeObject& self)
      : self_(self), list_(self.list ? &ListType::of(self.list.get()) : nullptr) {
    if (list_ == nullptr) return;
    if (list_->state.has_writer()) {
      raise_internal(kAlreadyMutablyBorrowed);
      return;
    }
    // A list rebound as standalone (as split() can do to an `out` list) no longer reads from its
    // analysed core, so an in-list morpheme over it has nothing to read.
    if (list_->standalone) {
      raise_message(kExpectedAnalysed);
      return;
    }
    // For example, a morpheme made at index 5 of a list that was since refilled with 3 morphemes
    // fails here instead of reading past the path.
    if (self_.index >= list_->size()) {
      raise_internal("morpheme index " + std::to_string(self_.index) + " is beyond the list length " +
                     std::to_string(list_->size()));
      return;
    }
    ok_ = true;
  }
  // False with an exception set when the morpheme cannot be read.
  bool ok() const { return list_ == nullptr || ok_; }
  // in_list() stays true even when the checks failed; callers must test ok() first.
  bool in_list() const { return list_ != nullptr; }
  MorphemeListObject& list_object() const { return *list_; }
  analysis::MorphemeList& list() const { return *list_->analysed; }
  size_t index() const { return self_.index; }
  StandaloneMorpheme& own() const { return *self_.own; }
  const Handle& handle() const { return in_list() ? list_->handle : self_.own->handle; }
  const ProjectorRef& projector() const { return in_list() ? list_->projector : self_.projector; }

  // Each accessor reads the core list at index() for an in-list morpheme, or the standalone fields
  // otherwise. All of them are valid only after ok().
  WordId word_id() const { return in_list() ? WordId(list().word_id(index())) : own().word_id; }
  uint16_t pos_id() const { return in_list() ? list().pos_id(index()) : own().info.pos_id; }
  size_t begin() const { return in_list() ? list().begin(index()) : own().begin_char; }
  size_t end() const { return in_list() ? list().end(index()) : own().end_char; }
  const dic::WordInfoData& info() const { return in_list() ? list().path()[index()].info : own().info; }
  dic::InfoSubset subset() const { return in_list() ? list().subset() : own().subset; }

  Result<std::string_view> raw_surface() const {
    if (in_list()) return list().surface(index());
    return own().headword();
  }
  // Standalone morphemes resolve forms through their own strings cache; in-list ones go to the
  // core list.
  Result<std::string_view> form(Form form) const {
    if (!in_list()) return own().form(form);
    analysis::MorphemeList& l = list();
    switch (form) {
      case Form::Surface:
        return l.surface(index());
      case Form::Normalized:
        return l.normalized_form(index());
      case Form::Reading:
        return l.reading_form(index());
      case Form::Dictionary:
        return l.dictionary_form(index());
    }
    // Reached only with a Form value outside the four cases, which falls back to the surface.
    return l.surface(index());
  }
  // The raw surface as a str: cut from the analysed str when the list has it.
  PyObject* raw_surface_str() const {
    // The offsets are in characters, matching PyUnicode_Substring, so no UTF-8 has to be decoded
    // when the list keeps the analysed str.
    if (in_list() && list_->text) {
      return PyUnicode_Substring(list_->text.get(), static_cast<Py_ssize_t>(begin()), static_cast<Py_ssize_t>(end()));
    }
    return text_or_raise(raw_surface());
  }
  // The form that surface() reports.
  Form surface_form() const {
    // With no projector the plain surface is used; otherwise the projector picks a form by part of
    // speech.
    const ProjectorRef& p = projector();
    return p ? p->form_for(pos_id()) : Form::Surface;
  }

 private:
  MorphemeObject& self_;
  MorphemeListObject* list_;  // of an in-list morpheme
  bool ok_ = false;
};

// Declares the Access and returns nullptr from the enclosing function, with the exception already
// set, when the morpheme cannot be read.
#define VZ_ACCESS(name, self) \
  Access name(self);          \
  if (!name.ok()) return nullptr

PyObject* m_begin(MorphemeObject& self) {
  VZ_ACCESS(a, self);
  return PyLong_FromSize_t(a.begin());
}

PyObject* m_end(MorphemeObject& self) {
  VZ_ACCESS(a, self);
  return PyLong_FromSize_t(a.end());
}

PyObject* m_surface(MorphemeObject& self) {
  VZ_ACCESS(a, self);
  // When projection selects a form other than the surface, that form's text is returned in place
  // of the raw surface.
  const Form form = a.surface_form();
  return form == Form::Surface ? a.raw_surface_str() : text_or_raise(a.form(form));
}

PyObject* m_raw_surface(MorphemeObject& self) {
  VZ_ACCESS(a, self);
  return a.raw_surface_str();
}

PyObject* m_part_of_speech(MorphemeObject& self) {
  VZ_ACCESS(a, self);
  const uint16_t pos = a.pos_id();
  // Guards the table lookup below: a part-of-speech id at or past pos_count() raises an internal
  // error.
  if (pos >= a.handle()->pos_count()) return raise_internal("POS id " + std::to_string(pos) + " is not in the POS table");
  // A null tuple is passed on as nullptr; otherwise the cached tuple is returned with a new
  // reference.
  PyObject* tuple = a.handle()->pos_tuple(pos);
  return tuple != nullptr ? Py_NewRef(tuple) : nullptr;
}

PyObject* m_part_of_speech_id(MorphemeObject& self) {
  VZ_ACCESS(a, self);
  return PyLong_FromLong(a.pos_id());
}

PyObject* m_dictionary_form(MorphemeObject& self) {
  VZ_ACCESS(a, self);
  return text_or_raise(a.form(Form::Dictionary));
}

PyObject* m_normalized_form(MorphemeObject& self) {
  VZ_ACCESS(a, self);
  return text_or_raise(a.form(Form::Normalized));
}

PyObject* m_reading_form(MorphemeObject& self) {
  VZ_ACCESS(a, self);
  return text_or_raise(a.form(Form::Reading));
}

PyObject* m_is_oov(MorphemeObject& self) {
  VZ_ACCESS(a, self);
  return PyBool_FromLong(a.word_id().is_oov());
}

PyObject* m_word_id(MorphemeObject& self) {
  VZ_ACCESS(a, self);
  return PyLong_FromUnsignedLong(a.word_id().raw());
}

PyObject* m_dictionary_id(MorphemeObject& self) {
  VZ_ACCESS(a, self);
  return PyLong_FromLong(dictionary_number(a.word_id()));
}

PyObject* m_synonym_group_ids(MorphemeObject& self) {
  VZ_ACCESS(a, self);
  // A copy: making the list may run the garbage collector, and with it any Python code.
  const std::vector<uint32_t> ids = a.info().synonym_group_ids;
  // The list is built from the copied vector, not from the info that the collector could change
  // meanwhile.
  return int_list(std::span<const uint32_t>(ids));
}

PyObject* m_user_data(MorphemeObject& self) {
  VZ_ACCESS(a, self);
  return to_str(a.info().user_data);
}

// dictionary_form_morpheme / normalized_form_morpheme.
PyObject* form_morpheme(MorphemeObject& self, uint32_t field, const char* context) {
  // `field` selects which of the two form word ids is read from the lexicon entry.
  VZ_ACCESS(a, self);
  const WordId own_id = a.word_id();
  WordId form_id = own_id;  // an out-of-vocabulary morpheme has no entry and refers to itself
  if (!own_id.is_oov()) {
    // Only the one requested field is read for the entry.
    auto entry = a.handle()->lexicon().word_info(own_id, InfoSubset{field});
    if (!entry) return raise_error(context, entry.error());
    form_id = WordId(field == InfoSubset::kDictionaryForm ? entry->dictionary_form_word_id
                                                          : entry->normalized_form_word_id);
  }
  // When there is no separate form entry, a new object for the same morpheme is returned. An
  // in-list morpheme shares the list; a standalone one is copied along with its projector.
  if (form_id.is_oov() || form_id == own_id) {
    if (a.in_list()) return new_list_morpheme(a.list_object(), a.index());
    return new_standalone_morpheme(a.own(), a.projector());
  }
  // Otherwise the form word is read as a standalone morpheme with the same field subset. Its
  // offsets come from read_standalone, not from this morpheme's place in the text.
  auto morpheme = read_standalone(a.handle(), form_id, a.subset());
  if (!morpheme) return raise_error(context, morpheme.error());
  return new_standalone_morpheme(std::move(*morpheme), a.projector());
}

PyObject* m_dictionary_form_morpheme(MorphemeObject& self) {
  return form_morpheme(self, InfoSubset::kDictionaryForm, kDictionaryFormContext);
}

PyObject* m_normalized_form_morpheme(MorphemeObject& self) {
  return form_morpheme(self, InfoSubset::kNormalizedForm, kNormalizedFormContext);
}

// The parts of a standalone morpheme in `mode`, placed as split() reports them.
Result<std::vector<StandaloneMorpheme>> split_standalone(const StandaloneMorpheme& morpheme, SplitMode mode) {
  std::vector<StandaloneMorpheme> parts;
  // Mode C or an out-of-vocabulary word yields the morpheme itself as the only part.
  if (mode == SplitMode::C || morpheme.word_id.is_oov()) {
    parts.push_back(morpheme);
    return parts;
  }
  const uint32_t field = split_field(mode);
  dic::WordInfoData reread;
  const dic::WordInfoData* info = &morpheme.info;
  InfoSubset subset = morpheme.subset;
  // The split list for this mode was not loaded with the morpheme, so the entry is read again with
  // that field and the surface added to its subset.
  if (!morpheme.info.subset.has(field)) {
    subset = InfoSubset{widen_subset(morpheme.subset.bits | field | InfoSubset::kSurface)};
    VZ_ASSIGN_OR_RETURN(reread, morpheme.handle->lexicon().word_info(morpheme.word_id, subset));
    info = &reread;
  }
  const std::vector<uint32_t>& list = mode == SplitMode::A ? info->splits_a : info->splits_b;
  // An empty split list, or one naming only this word, means there are no shorter units.
  if (list.empty() || (list.size() == 1 && WordId(list[0]) == morpheme.word_id)) {
    parts.push_back(morpheme);
    return parts;
  }
  // A single different word stands for the whole morpheme, so it takes over all four offsets of
  // the morpheme.
  if (list.size() == 1) {
    VZ_ASSIGN_OR_RETURN(StandaloneMorpheme part, read_standalone(morpheme.handle, WordId(list[0]), subset));
    part.begin_byte = morpheme.begin_byte;
    part.end_byte = morpheme.end_byte;
    part.begin_char = morpheme.begin_char;
    part.end_char = morpheme.end_char;
    parts.push_back(std::move(part));
    return parts;
  }
  // Several parts are laid end to end from the morpheme's begin. read_standalone leaves each
  // part's end offsets equal to its headword's length. For example, begin character 3 and parts of
  // 2 and 1 characters give 3..5 and 5..6.
  uint32_t byte = morpheme.begin_byte;
  uint32_t character = morpheme.begin_char;
  for (uint32_t word_id : list) {
    VZ_ASSIGN_OR_RETURN(StandaloneMorpheme part, read_standalone(morpheme.handle, WordId(word_id), subset));
    const uint32_t bytes = part.end_byte;
    const uint32_t chars = part.end_char;
    part.begin_byte = byte;
    part.begin_char = character;
    part.end_byte = byte + bytes;
    part.end_char = character + chars;
    byte = part.end_byte;
    character = part.end_char;
    parts.push_back(std::move(part));
  }
  return parts;
}

// Arguments: `mode`, an optional `out` list to fill, and `add_single`.
PyObject* m_split(MorphemeObject& self, CallArgs call) {
  static const char* const kNames[] = {"mode", "out", "add_single"};
  static const Signature kSignature{"split", kNames, 1};
  PyObject* bound[3];
  if (!bind_arguments(kSignature, call, bound)) return nullptr;
  SplitMode mode;
  // convert_mode sets the Python error itself on failure.
  if (!convert_mode(bound[0], mode)) return nullptr;
  PyObject* out = nullptr;
  if (!out_argument(bound[1], out)) return nullptr;
  // None counts as True here; absent is False.
  bool add_single = false;
  if (bound[2] == Py_None) {
    add_single = true;
  } else if (bound[2] != nullptr && !bool_argument(bound[2], "add_single", add_single)) {
    return nullptr;
  }

  // Access errors are raised only after the arguments have been checked.
  VZ_ACCESS(a, self);
  // Shared use of the source list for real, so that it cannot be the target as well.
  std::optional<SharedUse> source_use;
  // The use is held until return. If `out` is this morpheme's own list, taking the target below
  // fails instead of overwriting the list being read.
  if (a.in_list()) {
    source_use.emplace(a.list_object().state);
    if (!*source_use) return raise_internal(kAlreadyMutablyBorrowed);
  }
  ResultList target;
  // A standalone morpheme is split from the lexicon, and the target becomes a standalone list of
  // the parts.
  if (!a.in_list()) {
    auto parts = split_standalone(a.own(), mode);
    if (!parts) return raise_error(kSplitContext, parts.error());
    // The morpheme itself as its only part counts as no split, giving an empty list unless
    // add_single is set.
    if (parts->size() == 1 && (*parts)[0].word_id == a.own().word_id && !add_single) parts->clear();
    if (!target.take(out, a.handle(), a.projector())) return nullptr;
    target->rebind_standalone(a.handle(), a.projector(), std::move(*parts));
    return target.release();
  }

  // The target is taken before the core is touched, so a failed take leaves `out` unchanged.
  if (!target.take(out, a.handle(), a.projector())) return nullptr;
  const analysis::MorphemeList& source = a.list();
  // A fresh core list over a copy of the source's input, so the parts' offsets stay valid.
  target->analysed.reset();
  analysis::MorphemeList& core = target->rebind_analysed(a.handle(), a.projector());
  // The whole input buffer is copied, so the parts' offsets into it keep their meaning in the
  // target.
  core.shared_input()->buffer = source.input();
  // The parts are written straight into the target's path. A false result with no error means the
  // morpheme has no shorter units in this mode.
  auto split = source.split_into(mode, a.index(), core.mutable_path());
  if (!split) {
    // Clears the partial parts so that the target does not report half a split.
    core.mutable_path().clear();
    return raise_error(kSplitContext, split.error());
  }
  // With add_single, the source morpheme's own path entry becomes the single element.
  if (!*split && add_single) core.mutable_path().push_back(source.path()[a.index()]);
  // The source's str is shared, so raw_surface_str() can cut the parts' surfaces from it at the
  // copied offsets.
  target->text = a.list_object().text;
  return target.release();
}

// The length in characters, end minus begin; -1 with an exception set when the morpheme cannot be
// read or its offsets are reversed.
Py_ssize_t m_len(MorphemeObject& self) {
  Access a(self);
  if (!a.ok()) return -1;
  const size_t begin = a.begin();
  const size_t end = a.end();
  if (end < begin) {
    PyErr_SetString(PyExc_OverflowError, "morpheme end is before its begin");
    return -1;
  }
  return static_cast<Py_ssize_t>(end - begin);
}

// Formats as `<Morpheme(surface, begin:end, (dictionary number, word pointer))>`, with -1 as the
// dictionary number when out of vocabulary.
PyObject* m_repr(MorphemeObject& self) {
  VZ_ACCESS(a, self);
  auto raw = a.raw_surface();
  if (!raw) return raise_error("format failed", raw.error());
  const WordId id = a.word_id();
  std::string text = "<Morpheme(";
  text += *raw;
  text += ", " + std::to_string(a.begin()) + ":" + std::to_string(a.end()) + ", (" +
          std::to_string(dictionary_number(id)) + ", " + std::to_string(id.word_pointer()) + "))>";
  return to_str(text);
}

// Every method takes no arguments except split, whose parameters are bound by m_split itself.
PyMethodDef morpheme_methods[] = {
    method<m_begin>("begin", "begin(self, /) -> int\n--\n\nStart offset of the morpheme in the original text, in characters."),
    method<m_end>("end", "end(self, /) -> int\n--\n\nEnd offset of the morpheme in the original text, in characters."),
    method<m_surface>("surface",
              "surface(self, /) -> str\n--\n\nThe surface of the morpheme, replaced by the projected form when a "
              "projection is in use."),
    method<m_raw_surface>("raw_surface",
              "raw_surface(self, /) -> str\n--\n\nThe text of the morpheme as it stands in the original input, never "
              "projected."),
    method<m_part_of_speech>("part_of_speech",
              "part_of_speech(self, /) -> tuple[str, str, str, str, str, str]\n--\n\nThe part of speech as a tuple "
              "of six str."),
    method<m_part_of_speech_id>("part_of_speech_id",
              "part_of_speech_id(self, /) -> int\n--\n\nThe id of the part of speech in the dictionary."),
    method<m_dictionary_form>("dictionary_form",
              "dictionary_form(self, /) -> str\n--\n\nThe dictionary form of the morpheme."),
    method<m_dictionary_form_morpheme>("dictionary_form_morpheme",
              "dictionary_form_morpheme(self, /) -> Morpheme\n--\n\nThe dictionary form of the morpheme as a "
              "Morpheme."),
    method<m_normalized_form>("normalized_form",
              "normalized_form(self, /) -> str\n--\n\nThe normalized form of the morpheme."),
    method<m_normalized_form_morpheme>("normalized_form_morpheme",
              "normalized_form_morpheme(self, /) -> Morpheme\n--\n\nThe normalized form of the morpheme as a "
              "Morpheme."),
    method<m_reading_form>("reading_form", "reading_form(self, /) -> str\n--\n\nThe reading form of the morpheme."),
    method<m_split>("split",
                    "split(self, /, mode, out=None, add_single=False) -> MorphemeList\n--\n\n"
                    "Splits the morpheme into shorter units of the given mode.\n\n"
                    ":param mode: SplitMode or str (\"A\", \"B\", \"C\").\n"
                    ":param out: a MorphemeList to fill instead of creating a new one.\n"
                    ":param add_single: when the morpheme has no shorter units, return a list holding the "
                    "morpheme\n"
                    "    itself instead of an empty list."),
    method<m_is_oov>("is_oov", "is_oov(self, /) -> bool\n--\n\nTrue for out-of-vocabulary morphemes."),
    method<m_word_id>("word_id", "word_id(self, /) -> int\n--\n\nThe word id of the morpheme."),
    method<m_dictionary_id>("dictionary_id",
              "dictionary_id(self, /) -> int\n--\n\nThe number of the dictionary the morpheme comes from (0: "
              "system, 1..: user dictionaries), -1 for out-of-vocabulary morphemes."),
    method<m_synonym_group_ids>("synonym_group_ids",
              "synonym_group_ids(self, /) -> List[int]\n--\n\nThe synonym group ids of the morpheme."),
    method<m_user_data>("user_data", "user_data(self, /) -> str\n--\n\nThe user data of the morpheme."),
    kEndOfMethods,
};

// ---- MorphemeList ---------------------------------------------------------------------------

constexpr const char* kListDoc =
    "A list of morphemes.\n\nAn object can not be instantiated manually.\nUse Tokenizer.tokenize(\"\") to create an "
    "empty morpheme list.";

// Element `index` (already checked) as a Morpheme object. The caller holds shared use.
PyObject* list_element(MorphemeListObject& self, size_t index) {
  // A standalone element is copied into a new Morpheme that shares the list's projector. An
  // analysed element refers back to the list by index.
  if (self.standalone) return new_standalone_morpheme(self.morphemes[index], self.projector);
  return new_list_morpheme(self, index);
}

// Also serves as the sq_item slot. Python passes an index already adjusted by the length, so only
// the range is checked here.
PyObject* list_item(MorphemeListObject& self, Py_ssize_t index) {
  SharedUse use(self.state);
  if (!use) return raise_runtime(kAlreadyMutablyBorrowed);
  const auto length = static_cast<Py_ssize_t>(self.size());
  if (index < 0 || index >= length) {
    // sq_item already added the length once to a negative index.
    PyErr_Format(PyExc_IndexError, "MorphemeList index out of range: the len is %zd but the index is %zd", length,
                 index);
    return nullptr;
  }
  return list_element(self, static_cast<size_t>(index));
}

// Only int keys are accepted, so slices raise TypeError. A negative index has the length added
// once, as sq_item would, before list_item checks the range.
PyObject* list_subscript(MorphemeListObject& self, PyObject* key) {
  if (!PyLong_Check(key)) {
    PyErr_Format(PyExc_TypeError, "MorphemeList indices must be int, not %s", Py_TYPE(key)->tp_name);
    return nullptr;
  }
  Py_ssize_t index = PyLong_AsSsize_t(key);
  if (index == -1 && PyErr_Occurred()) return nullptr;
  if (index < 0) index += static_cast<Py_ssize_t>(self.size());
  return list_item(self, index);
}

// Serves both length slots; -1 with RuntimeError while a writer holds the list.
Py_ssize_t list_length(MorphemeListObject& self) {
  SharedUse use(self.state);
  if (!use) {
    raise_runtime(kAlreadyMutablyBorrowed);
    return -1;
  }
  return static_cast<Py_ssize_t>(self.size());
}

// Passes -1 on as the error result; otherwise true for a non-empty list.
int list_bool(MorphemeListObject& self) {
  const Py_ssize_t length = list_length(self);
  return length < 0 ? -1 : length > 0;
}

PyObject* list_size(MorphemeListObject& self) {
  const Py_ssize_t length = list_length(self);
  return length < 0 ? nullptr : PyLong_FromSsize_t(length);
}

// A list that has no core yet reports a cost of 0.
PyObject* list_internal_cost(MorphemeListObject& self) {
  SharedUse use(self.state);
  if (!use) return raise_runtime(kAlreadyMutablyBorrowed);
  if (self.standalone) return raise_message("standalone morpheme lists do not have a lattice path cost");
  return PyLong_FromLong(self.analysed ? self.analysed->get_internal_cost() : 0);
}

// Calls `each(text)` with the raw surface of every morpheme; false with an exception set.
template <class Each>
bool for_each_raw_surface(MorphemeListObject& self, Each each) {
  // `each` receives the surface and its index and returns false to stop. A failed headword read of
  // a standalone morpheme sets the exception here.
  for (size_t i = 0; i < self.size(); ++i) {
    if (self.standalone) {
      auto text = self.morphemes[i].headword();
      if (!text) {
        raise_error(text.error());
        return false;
      }
      if (!each(*text, i)) return false;
    } else if (!each(self.analysed->surface(i), i)) {
      return false;
    }
  }
  return true;
}

// Surfaces joined by single spaces; an empty list gives an empty str.
PyObject* list_str(MorphemeListObject& self) {
  SharedUse use(self.state);
  if (!use) return raise_runtime(kAlreadyMutablyBorrowed);
  std::string text;
  const bool ok = for_each_raw_surface(self, [&](std::string_view surface, size_t i) {
    if (i != 0) text += ' ';
    text += surface;
    return true;
  });
  return ok ? to_str(text) : nullptr;
}

// A writer at work is reported even for an empty list. Shared use is then taken anew for each
// element and released before the element's repr runs. The size is read again every round.
PyObject* list_repr(MorphemeListObject& self) {
  {
    SharedUse use(self.state);
    if (!use) return raise_runtime(kAlreadyMutablyBorrowed);
  }
  std::string text = "<MorphemeList[\n";
  for (size_t i = 0; i < self.size(); ++i) {
    PyRef element;
    {
      SharedUse use(self.state);
      if (!use) return raise_runtime(kAlreadyMutablyBorrowed);
      element = PyRef::steal(list_element(self, i));
    }
    if (!element) return nullptr;
    PyRef repr = PyRef::steal(PyObject_Repr(element.get()));
    if (!repr) return nullptr;
    const char* data = PyUnicode_AsUTF8(repr.get());
    if (data == nullptr) return nullptr;
    text += "  ";
    text += data;
    text += ",\n";
  }
  text += "]>";
  return to_str(text);
}

// Deprecated. warn_deprecated returns false when the warning is raised as an error, and that ends
// the call.
PyObject* list_empty(CallArgs call) {
  static const char* const kNames[] = {"dict"};
  static const Signature kSignature{"empty", kNames, 1};
  PyObject* bound[1];
  if (!bind_arguments(kSignature, call, bound)) return nullptr;
  if (!warn_deprecated("Use Tokenizer.tokenize(\"\") if you need an empty MorphemeList.")) return nullptr;
  Handle handle;
  // Below 0 the error is already set; 0 means the argument is not a Dictionary.
  const int found = dictionary_handle_of(bound[0], handle);
  if (found < 0) return nullptr;
  if (found == 0) {
    wrong_argument_type("dict", "Dictionary", bound[0]);
    return nullptr;
  }
  // The empty list is bound to the dictionary's default projector.
  return ListType::make(handle, handle->default_projector);
}

PyMethodDef list_methods[] = {
    method<list_size>("size", "size(self, /) -> int\n--\n\nThe number of morphemes in the list."),
    method<list_internal_cost>(
        "get_internal_cost",
        "get_internal_cost(self, /) -> int\n--\n\nThe cost of the analysed path from its first to its last morpheme."),
    method<list_empty>("empty",
                       "empty(dict: Dictionary) -> MorphemeList\n--\n\nAn empty MorphemeList bound to the dictionary.\n\n"
                       "Deprecated: use Tokenizer.tokenize(\"\") if you need an empty MorphemeList.",
                       METH_STATIC),
    kEndOfMethods,
};

// ---- MorphemeIter ---------------------------------------------------------------------------

// The value of a MorphemeIter object.
struct IterObject {
  // Holds a reference, so the list outlives every iterator made over it.
  PyRef list;  // the MorphemeList object
  // Index of the next element to yield; it only grows, and is compared with the list's current
  // size on each step.
  size_t next = 0;
  UseState state;
};

using IterType = PyType<IterObject>;

// Each call makes a fresh iterator that starts at element 0.
PyObject* list_iter(MorphemeListObject& self) { return IterType::make(PyRef::borrow(ListType::object_of(self))); }

// Holds the GIL throughout, so checks stand for taking the uses (use_state.h).
PyObject* iter_next(IterObject& self) {
  // The iterator's own use state must be free before it advances.
  if (!self.state.is_free()) return raise_runtime(kAlreadyBorrowed);
  MorphemeListObject& list = ListType::of(self.list.get());
  if (list.state.has_writer()) return raise_runtime(kAlreadyMutablyBorrowed);
  // nullptr with no exception set tells Python the iteration is over.
  if (self.next >= list.size()) return nullptr;  // StopIteration
  return list_element(list, self.next++);
}

}  // namespace

// The strings cache looks each text up through the lexicon set, using the word id and the loaded
// info.
Result<std::string_view> StandaloneMorpheme::form(Form form) {
  const dic::LexiconSet& set = handle->lexicon();
  switch (form) {
    case Form::Surface:
      return strings.headword(set, word_id, info);
    case Form::Normalized:
      return strings.normalized_form(set, word_id, info);
    case Form::Reading:
      return strings.reading_form(set, word_id, info);
    case Form::Dictionary:
      return strings.dictionary_form(set, word_id, info);
  }
  // Reached only with a Form value outside the four cases.
  return strings.headword(set, word_id, info);
}

// Out-of-vocabulary ids have no lexicon entry, so they are refused with an invalid-word-id error.
Result<StandaloneMorpheme> read_standalone(const Handle& handle, WordId word_id, InfoSubset subset) {
  if (word_id.is_oov()) return fail(Error::invalid_word_id_of(word_id.raw()));
  StandaloneMorpheme morpheme;
  morpheme.handle = handle;
  morpheme.word_id = word_id;
  // The surface is always loaded, since the headword gives the end offsets below.
  morpheme.subset = InfoSubset{widen_subset(subset.bits | InfoSubset::kSurface)};
  VZ_ASSIGN_OR_RETURN(morpheme.info, handle->lexicon().word_info(word_id, morpheme.subset));
  VZ_ASSIGN_OR_RETURN(const std::string_view headword, morpheme.headword());
  // The end offsets hold the headword's length in bytes and in code points. split_standalone
  // relies on this to lay parts end to end.
  morpheme.end_byte = static_cast<uint32_t>(headword.size());
  morpheme.end_char = static_cast<uint32_t>(unicode::count_code_points(headword));
  return morpheme;
}

// Every string is supplied here and both subsets are set to kAll, so nothing is read from the
// lexicon for this morpheme.
StandaloneMorpheme oov_standalone(const Handle& handle, uint16_t pos_id, std::string surface, std::string reading,
                                  std::string normalized, std::string dictionary) {
  StandaloneMorpheme morpheme;
  morpheme.handle = handle;
  morpheme.word_id = WordId::oov(pos_id);
  morpheme.subset = InfoSubset{InfoSubset::kAll};
  morpheme.info.subset = InfoSubset{InfoSubset::kAll};
  morpheme.info.pos_id = pos_id;
  morpheme.end_byte = static_cast<uint32_t>(surface.size());
  morpheme.end_char = static_cast<uint32_t>(unicode::count_code_points(surface));
  morpheme.strings =
      dic::StringsCache::filled(std::move(surface), std::move(reading), std::move(normalized), std::move(dictionary));
  return morpheme;
}

analysis::MorphemeList& MorphemeListObject::rebind_analysed(const Handle& new_handle, ProjectorRef new_projector,
                                                             std::shared_ptr<ListRecycler> new_recycler) {
  // A core list belongs to one dictionary's context, so a handle change drops it. For the same
  // handle it is kept and reused.
  if (handle != new_handle) analysed.reset();
  if (!analysed) {
    // With a recycler, a kept list of earlier results is taken if one is held, otherwise a new
    // one.
    analysed = new_recycler ? new_recycler->take(new_handle->context)
                            : std::make_unique<analysis::MorphemeList>(new_handle->context);
  }
  handle = new_handle;
  projector = std::move(new_projector);
  recycler = std::move(new_recycler);
  standalone = false;
  morphemes.clear();
  // The analysed str belonged to the previous contents and is dropped; callers set it again when
  // they have one.
  text = PyRef();
  return *analysed;
}

// The analysed core is left in place but is not read while `standalone` is true, and a later
// rebind_analysed can reuse it.
void MorphemeListObject::rebind_standalone(const Handle& new_handle, ProjectorRef new_projector,
                                           std::vector<StandaloneMorpheme> items) {
  handle = new_handle;
  projector = std::move(new_projector);
  standalone = true;
  morphemes = std::move(items);
  text = PyRef();
}

// `out`, when given, is borrowed; otherwise a new list is made. The use taken on its state fails
// when the list is already in use, as when one object is passed as `out` twice.
bool ResultList::take(PyObject* out, const Handle& handle, const ProjectorRef& projector) {
  list_ = out != nullptr ? PyRef::borrow(out) : PyRef::steal(ListType::make(handle, projector));
  if (!list_) return false;
  use_.emplace((**this).state);
  if (!*use_) {
    use_.reset();
    raise_message(kOutTwice);
    return false;
  }
  return true;
}

// The use ends before the reference goes to the caller, so the returned list can be read at once.
PyObject* ResultList::release() {
  use_.reset();
  return list_.release();
}

// The new list takes ownership of the core result together with the recycler and the analysed str.
PyObject* make_analysed_list(const Handle& handle, const ProjectorRef& projector,
                             std::shared_ptr<ListRecycler> recycler, std::unique_ptr<analysis::MorphemeList> result,
                             PyRef text) {
  PyObject* object = ListType::make(handle, projector);
  if (object == nullptr) return nullptr;
  MorphemeListObject& list = ListType::of(object);
  list.recycler = std::move(recycler);
  list.analysed = std::move(result);
  list.text = std::move(text);
  return object;
}

// A null list reference and index 0 mark the morpheme as standalone to Access.
PyObject* new_standalone_morpheme(StandaloneMorpheme morpheme, ProjectorRef projector) {
  return MorphemeType::make(PyRef(), size_t{0}, std::make_unique<StandaloneMorpheme>(std::move(morpheme)),
                            std::move(projector));
}

// Returns -1 with an exception set on failure. Otherwise the result comes from a uint16_t id, so
// it is never negative.
int pos_id_of_morpheme(PyObject* object) {
  if (!MorphemeType::check(object)) {
    wrong_argument_type("m", "Morpheme", object);
    return -1;
  }
  Access a(MorphemeType::of(object));
  if (!a.ok()) return -1;
  return a.pos_id();
}

// When no value is given, `out` stays null and true is returned; any value other than a
// MorphemeList is refused.
bool out_argument(PyObject* value, PyObject*& out) {
  out = nullptr;
  if (!given(value)) return true;
  if (!ListType::check(value)) return wrong_argument_type("out", "MorphemeList", value);
  out = value;
  return true;
}

// The list type is added before the morpheme type; the first failure stops the rest and returns
// -1.
int add_morpheme_classes(PyObject* module) {
  PyTypeObject* list = ListType::create({
      .name = "varezuzad.MorphemeList",
      .module = "varezuzad.morphemelist",
      .doc = kListDoc,
      .slots = {{Py_tp_methods, list_methods},
                slot<Py_tp_str, list_str>(),
                slot<Py_tp_repr, list_repr>(),
                slot<Py_tp_iter, list_iter>(),
                slot<Py_sq_length, list_length>(),
                slot<Py_sq_item, list_item>(),
                slot<Py_mp_length, list_length>(),
                slot<Py_mp_subscript, list_subscript>(),
                slot<Py_nb_bool, list_bool>()},
  });
  if (add_type(module, list) < 0) return -1;
  PyTypeObject* morpheme = MorphemeType::create({
      .name = "varezuzad.Morpheme",
      .module = "varezuzad.morpheme",
      .doc = "A morpheme (basic semantic unit of language).",
      .slots = {{Py_tp_methods, morpheme_methods},
                slot<Py_tp_str, m_surface>(),
                slot<Py_tp_repr, m_repr>(),
                slot<Py_sq_length, m_len>()},
  });
  if (add_type(module, morpheme) < 0) return -1;
  // Not a module attribute: made only by iter(MorphemeList).
  PyTypeObject* iter = IterType::create({
      .name = "varezuzad.MorphemeIter",
      .module = "varezuzad.morphemelist",
      .doc = "An iterator over the MorphemeList.",
      .slots = {slot<Py_tp_iter, PyObject_SelfIter>(), slot<Py_tp_iternext, iter_next>()},
  });
  // Only the creation of the iterator type is checked, since that type is not added to the module.
  return iter == nullptr ? -1 : 0;
}

}  // namespace varezuzad::py
