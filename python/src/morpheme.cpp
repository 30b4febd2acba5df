#include "morpheme.h"

#include <new>
#include <string>
#include <string_view>

#include "args.h"
#include "dic/word_id.h"
#include "module_items.h"
#include "py_errors.h"
#include "tokenizer.h"
#include "util/unicode.h"

namespace varezuzad::py {
namespace {

using analysis::SplitMode;
using dic::InfoSubset;

constexpr uint32_t kOovBase = 0xF0000000u;
constexpr const char* kOutTwice = "out was used twice at the same time";
constexpr const char* kExpectedAnalysed = "expected analyzed MorphemeList, got standalone morphemes";
constexpr const char* kSplitContext = "Error while splitting morpheme";
constexpr const char* kDictionaryFormContext = "Failed to load dictionary form morpheme";
constexpr const char* kNormalizedFormContext = "Failed to load normalized form morpheme";

PyTypeObject* list_type = nullptr;
PyTypeObject* morpheme_type = nullptr;
PyTypeObject* iter_type = nullptr;

size_t char_count(std::string_view text) {
  size_t count = 0;
  for (unsigned char c : text) count += (c & 0xC0) != 0x80;
  return count;
}

PyObject* str_of(std::string_view text) { return to_str(text); }

PyObject* text_or_raise(const Result<std::string_view>& text) {
  if (!text) return raise_error(text.error());
  return str_of(*text);
}

// ---- Morpheme -------------------------------------------------------------------------------

struct MorphemeObject {
  PyObject_HEAD
  MorphemeListObject* list;  // strong reference; null for a standalone morpheme
  size_t index;
  // Standalone only. Held out of line: morphemes of a list, by far the most made, stay small.
  std::unique_ptr<StandaloneMorpheme> own;
  ProjectorRef projector;  // standalone only
};

MorphemeObject* allocate_morpheme() {
  auto* self = reinterpret_cast<MorphemeObject*>(morpheme_type->tp_alloc(morpheme_type, 0));
  if (self == nullptr) return nullptr;
  self->list = nullptr;
  self->index = 0;
  new (&self->own) std::unique_ptr<StandaloneMorpheme>();
  new (&self->projector) ProjectorRef();
  return self;
}

PyObject* new_list_morpheme(MorphemeListObject* list, size_t index) {
  MorphemeObject* self = allocate_morpheme();
  if (self == nullptr) return nullptr;
  self->list = reinterpret_cast<MorphemeListObject*>(Py_NewRef(reinterpret_cast<PyObject*>(list)));
  self->index = index;
  return reinterpret_cast<PyObject*>(self);
}

void morpheme_dealloc(PyObject* object) {
  auto* self = reinterpret_cast<MorphemeObject*>(object);
  PyTypeObject* type = Py_TYPE(object);
  Py_XDECREF(reinterpret_cast<PyObject*>(self->list));
  self->projector.~ProjectorRef();
  self->own.~unique_ptr();
  type->tp_free(object);
  Py_DECREF(type);
}

// Gives an accessor the data of a morpheme: the analysed list and index of an in-list morpheme
// (under shared use of the list), or the standalone value.
class Access {
 public:
  explicit Access(PyObject* object) : self_(reinterpret_cast<MorphemeObject*>(object)) {
    if (self_->list == nullptr) return;
    MorphemeListObject* list = self_->list;
    use_.emplace(list->state);
    if (!*use_) {
      raise_internal(kAlreadyMutablyBorrowed);
      return;
    }
    if (list->standalone) {
      raise_message(kExpectedAnalysed);
      return;
    }
    if (self_->index >= list->size()) {
      raise_internal("morpheme index " + std::to_string(self_->index) + " is beyond the list length " +
                     std::to_string(list->size()));
      return;
    }
    ok_ = true;
  }
  // False with an exception set when the morpheme cannot be read.
  bool ok() const { return self_->list == nullptr || ok_; }
  bool in_list() const { return self_->list != nullptr; }
  MorphemeListObject& list_object() const { return *self_->list; }
  analysis::MorphemeList& list() const { return *self_->list->analysed; }
  size_t index() const { return self_->index; }
  StandaloneMorpheme& own() const { return *self_->own; }
  MorphemeObject& self() const { return *self_; }
  const Handle& handle() const { return in_list() ? self_->list->handle : self_->own->handle; }
  const ProjectorRef& projector() const { return in_list() ? self_->list->projector : self_->projector; }

  uint32_t word_id() const { return in_list() ? list().word_id(index()) : own().word_id; }
  uint16_t pos_id() const { return in_list() ? list().pos_id(index()) : own().info.pos_id; }
  size_t begin() const { return in_list() ? list().begin(index()) : own().begin_char; }
  size_t end() const { return in_list() ? list().end(index()) : own().end_char; }
  const dic::WordInfoData& info() const { return in_list() ? list().path()[index()].info : own().info; }
  dic::InfoSubset subset() const { return in_list() ? list().subset() : own().subset; }

  Result<std::string_view> raw_surface() const {
    if (in_list()) return list().surface(index());
    return own().headword();
  }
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
    return l.surface(index());
  }
  Result<std::string_view> surface() const {
    const ProjectorRef& p = projector();
    if (!p) return raw_surface();
    const Form f = p->form_for(pos_id());
    return f == Form::Surface ? raw_surface() : form(f);
  }

 private:
  MorphemeObject* self_;
  std::optional<SharedUse> use_;
  bool ok_ = false;
};

#define VZ_ACCESS(name, object) \
  Access name(object);          \
  if (!name.ok()) return nullptr

PyObject* m_begin(PyObject* object, PyObject*) {
  VZ_ACCESS(a, object);
  return PyLong_FromSize_t(a.begin());
}

PyObject* m_end(PyObject* object, PyObject*) {
  VZ_ACCESS(a, object);
  return PyLong_FromSize_t(a.end());
}

PyObject* m_surface(PyObject* object, PyObject*) {
  VZ_ACCESS(a, object);
  return text_or_raise(a.surface());
}

PyObject* m_raw_surface(PyObject* object, PyObject*) {
  VZ_ACCESS(a, object);
  return text_or_raise(a.raw_surface());
}

PyObject* m_part_of_speech(PyObject* object, PyObject*) {
  VZ_ACCESS(a, object);
  const uint16_t pos = a.pos_id();
  if (pos >= a.handle()->pos_count()) return raise_internal("POS id " + std::to_string(pos) + " is not in the POS table");
  return Py_NewRef(a.handle()->pos_tuple(pos));
}

PyObject* m_part_of_speech_id(PyObject* object, PyObject*) {
  VZ_ACCESS(a, object);
  return PyLong_FromLong(a.pos_id());
}

PyObject* m_dictionary_form(PyObject* object, PyObject*) {
  VZ_ACCESS(a, object);
  return text_or_raise(a.form(Form::Dictionary));
}

PyObject* m_normalized_form(PyObject* object, PyObject*) {
  VZ_ACCESS(a, object);
  return text_or_raise(a.form(Form::Normalized));
}

PyObject* m_reading_form(PyObject* object, PyObject*) {
  VZ_ACCESS(a, object);
  return text_or_raise(a.form(Form::Reading));
}

PyObject* m_is_oov(PyObject* object, PyObject*) {
  VZ_ACCESS(a, object);
  return PyBool_FromLong(a.word_id() >= kOovBase);
}

PyObject* m_word_id(PyObject* object, PyObject*) {
  VZ_ACCESS(a, object);
  return PyLong_FromUnsignedLong(a.word_id());
}

PyObject* m_dictionary_id(PyObject* object, PyObject*) {
  VZ_ACCESS(a, object);
  const uint32_t id = a.word_id();
  return PyLong_FromLong(id >= kOovBase ? -1 : static_cast<long>(id >> 28));
}

PyObject* m_synonym_group_ids(PyObject* object, PyObject*) {
  VZ_ACCESS(a, object);
  const auto& ids = a.info().synonym_group_ids;
  PyRef list = PyRef::steal(PyList_New(static_cast<Py_ssize_t>(ids.size())));
  if (!list) return nullptr;
  for (size_t i = 0; i < ids.size(); ++i) {
    PyObject* id = PyLong_FromUnsignedLong(ids[i]);
    if (id == nullptr) return nullptr;
    PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), id);
  }
  return list.release();
}

PyObject* m_user_data(PyObject* object, PyObject*) {
  VZ_ACCESS(a, object);
  return str_of(a.info().user_data);
}

// dictionary_form_morpheme / normalized_form_morpheme.
PyObject* form_morpheme(PyObject* object, uint32_t field, const char* context) {
  VZ_ACCESS(a, object);
  const uint32_t own_id = a.word_id();
  uint32_t form_id = own_id;
  if (own_id < kOovBase) {
    auto entry = a.handle()->lexicon().word_info(dic::WordId(own_id), InfoSubset{field});
    if (!entry) return raise_error(context, entry.error());
    form_id = field == InfoSubset::kDictionaryForm ? entry->dictionary_form_word_id : entry->normalized_form_word_id;
  }
  if (own_id >= kOovBase || form_id >= kOovBase || form_id == own_id) {
    if (a.in_list()) return new_list_morpheme(&a.list_object(), a.index());
    return new_standalone_morpheme(a.own(), a.projector());
  }
  auto morpheme = read_standalone(a.handle(), form_id, a.subset());
  if (!morpheme) return raise_error(context, morpheme.error());
  return new_standalone_morpheme(std::move(*morpheme), a.projector());
}

PyObject* m_dictionary_form_morpheme(PyObject* object, PyObject*) {
  return form_morpheme(object, InfoSubset::kDictionaryForm, kDictionaryFormContext);
}

PyObject* m_normalized_form_morpheme(PyObject* object, PyObject*) {
  return form_morpheme(object, InfoSubset::kNormalizedForm, kNormalizedFormContext);
}

// The parts of a standalone morpheme for `mode` (Part of split for standalone morphemes).
Result<std::vector<StandaloneMorpheme>> split_standalone(const StandaloneMorpheme& morpheme, SplitMode mode) {
  std::vector<StandaloneMorpheme> parts;
  if (mode == SplitMode::C || morpheme.is_oov()) {
    parts.push_back(morpheme);
    return parts;
  }
  const uint32_t field = split_field(mode);
  dic::WordInfoData reread;
  const dic::WordInfoData* info = &morpheme.info;
  InfoSubset subset = morpheme.subset;
  if (!morpheme.info.subset.has(field)) {
    subset = InfoSubset{widen_subset(morpheme.subset.bits | field | InfoSubset::kSurface)};
    VZ_ASSIGN_OR_RETURN(reread, morpheme.handle->lexicon().word_info(dic::WordId(morpheme.word_id), subset));
    info = &reread;
  }
  const std::vector<uint32_t>& list = mode == SplitMode::A ? info->splits_a : info->splits_b;
  if (list.empty() || (list.size() == 1 && list[0] == morpheme.word_id)) {
    parts.push_back(morpheme);
    return parts;
  }
  if (list.size() == 1) {
    VZ_ASSIGN_OR_RETURN(StandaloneMorpheme part, read_standalone(morpheme.handle, list[0], subset));
    part.begin_byte = morpheme.begin_byte;
    part.end_byte = morpheme.end_byte;
    part.begin_char = morpheme.begin_char;
    part.end_char = morpheme.end_char;
    parts.push_back(std::move(part));
    return parts;
  }
  uint32_t byte = morpheme.begin_byte;
  uint32_t character = morpheme.begin_char;
  for (uint32_t word_id : list) {
    VZ_ASSIGN_OR_RETURN(StandaloneMorpheme part, read_standalone(morpheme.handle, word_id, subset));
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

PyObject* m_split(PyObject* object, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  static const char* const kNames[] = {"mode", "out", "add_single"};
  static const Signature kSignature{"split", kNames, 1};
  PyObject* bound[3];
  if (!bind_arguments(kSignature, args, nargs, kwnames, bound)) return nullptr;
  SplitMode mode;
  if (!convert_mode(bound[0], mode)) return nullptr;
  MorphemeListObject* out = nullptr;
  if (!out_argument(bound[1], out)) return nullptr;
  // None counts as True here; absent is False.
  bool add_single = false;
  if (bound[2] == Py_None) {
    add_single = true;
  } else if (bound[2] != nullptr && !bool_argument(bound[2], "add_single", add_single)) {
    return nullptr;
  }

  VZ_ACCESS(a, object);
  PyRef target;
  if (out != nullptr) {
    target = PyRef::borrow(reinterpret_cast<PyObject*>(out));
  } else {
    target = PyRef::steal(reinterpret_cast<PyObject*>(new_morpheme_list(a.handle(), a.projector())));
    if (!target) return nullptr;
  }
  auto* list = reinterpret_cast<MorphemeListObject*>(target.get());

  if (!a.in_list()) {
    auto parts = split_standalone(a.own(), mode);
    if (!parts) return raise_error(kSplitContext, parts.error());
    if (parts->size() == 1 && (*parts)[0].word_id == a.own().word_id && !add_single) parts->clear();
    ExclusiveUse use(list->state);
    if (!use) return raise_message(kOutTwice);
    list->rebind_standalone(a.handle(), a.projector(), std::move(*parts));
    return target.release();
  }

  ExclusiveUse use(list->state);
  if (!use) return raise_message(kOutTwice);
  const analysis::MorphemeList& source = a.list();
  // A fresh core list over a copy of the source's input, so the parts' offsets stay valid.
  list->analysed.reset();
  analysis::MorphemeList& core = list->rebind_analysed(a.handle(), a.projector());
  core.shared_input()->buffer = source.input();
  auto split = source.split_into(mode, a.index(), core.mutable_path());
  if (!split) {
    core.mutable_path().clear();
    return raise_error(kSplitContext, split.error());
  }
  if (!*split && add_single) core.mutable_path().push_back(source.path()[a.index()]);
  return target.release();
}

Py_ssize_t m_len(PyObject* object) {
  Access a(object);
  if (!a.ok()) return -1;
  const size_t begin = a.begin();
  const size_t end = a.end();
  if (end < begin) {
    PyErr_SetString(PyExc_OverflowError, "morpheme end is before its begin");
    return -1;
  }
  return static_cast<Py_ssize_t>(end - begin);
}

PyObject* m_str(PyObject* object) { return m_surface(object, nullptr); }

PyObject* m_repr(PyObject* object) {
  VZ_ACCESS(a, object);
  auto raw = a.raw_surface();
  if (!raw) return raise_error("format failed", raw.error());
  const uint32_t id = a.word_id();
  const long dictionary = id >= kOovBase ? -1 : static_cast<long>(id >> 28);
  std::string text = "<Morpheme(";
  text += *raw;
  text += ", " + std::to_string(a.begin()) + ":" + std::to_string(a.end()) + ", (" + std::to_string(dictionary) +
          ", " + std::to_string(id & 0x0FFFFFFFu) + "))>";
  return str_of(text);
}

#define VZ_NOARGS(name, function, doc) \
  {name, reinterpret_cast<PyCFunction>(function), METH_NOARGS, doc}

PyMethodDef morpheme_methods[] = {
    VZ_NOARGS("begin", m_begin, "begin(self, /) -> int\n--\n\nStart offset of the morpheme in the original text, in characters."),
    VZ_NOARGS("end", m_end, "end(self, /) -> int\n--\n\nEnd offset of the morpheme in the original text, in characters."),
    VZ_NOARGS("surface", m_surface,
              "surface(self, /) -> str\n--\n\nThe surface of the morpheme, replaced by the projected form when a "
              "projection is in use."),
    VZ_NOARGS("raw_surface", m_raw_surface,
              "raw_surface(self, /) -> str\n--\n\nThe text of the morpheme as it stands in the original input, never "
              "projected."),
    VZ_NOARGS("part_of_speech", m_part_of_speech,
              "part_of_speech(self, /) -> tuple[str, str, str, str, str, str]\n--\n\nThe part of speech as a tuple "
              "of six str."),
    VZ_NOARGS("part_of_speech_id", m_part_of_speech_id,
              "part_of_speech_id(self, /) -> int\n--\n\nThe id of the part of speech in the dictionary."),
    VZ_NOARGS("dictionary_form", m_dictionary_form,
              "dictionary_form(self, /) -> str\n--\n\nThe dictionary form of the morpheme."),
    VZ_NOARGS("dictionary_form_morpheme", m_dictionary_form_morpheme,
              "dictionary_form_morpheme(self, /) -> Morpheme\n--\n\nThe dictionary form of the morpheme as a "
              "Morpheme."),
    VZ_NOARGS("normalized_form", m_normalized_form,
              "normalized_form(self, /) -> str\n--\n\nThe normalized form of the morpheme."),
    VZ_NOARGS("normalized_form_morpheme", m_normalized_form_morpheme,
              "normalized_form_morpheme(self, /) -> Morpheme\n--\n\nThe normalized form of the morpheme as a "
              "Morpheme."),
    VZ_NOARGS("reading_form", m_reading_form, "reading_form(self, /) -> str\n--\n\nThe reading form of the morpheme."),
    {"split", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(m_split)), METH_FASTCALL | METH_KEYWORDS,
     "split(self, /, mode, out=None, add_single=False) -> MorphemeList\n--\n\n"
     "Splits the morpheme into shorter units of the given mode.\n\n"
     ":param mode: SplitMode or str (\"A\", \"B\", \"C\").\n"
     ":param out: a MorphemeList to fill instead of creating a new one.\n"
     ":param add_single: when the morpheme has no shorter units, return a list holding the morpheme\n"
     "    itself instead of an empty list."},
    VZ_NOARGS("is_oov", m_is_oov, "is_oov(self, /) -> bool\n--\n\nTrue for out-of-vocabulary morphemes."),
    VZ_NOARGS("word_id", m_word_id, "word_id(self, /) -> int\n--\n\nThe word id of the morpheme."),
    VZ_NOARGS("dictionary_id", m_dictionary_id,
              "dictionary_id(self, /) -> int\n--\n\nThe number of the dictionary the morpheme comes from (0: "
              "system, 1..: user dictionaries), -1 for out-of-vocabulary morphemes."),
    VZ_NOARGS("synonym_group_ids", m_synonym_group_ids,
              "synonym_group_ids(self, /) -> List[int]\n--\n\nThe synonym group ids of the morpheme."),
    VZ_NOARGS("user_data", m_user_data, "user_data(self, /) -> str\n--\n\nThe user data of the morpheme."),
    {nullptr, nullptr, 0, nullptr},
};

PyType_Slot morpheme_slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(morpheme_dealloc)},
    {Py_tp_methods, morpheme_methods},
    {Py_tp_str, reinterpret_cast<void*>(m_str)},
    {Py_tp_repr, reinterpret_cast<void*>(m_repr)},
    {Py_sq_length, reinterpret_cast<void*>(m_len)},
    {Py_tp_doc, const_cast<char*>("A morpheme (basic semantic unit of language).")},
    {0, nullptr},
};

PyType_Spec morpheme_spec = {
    "varezuzad.Morpheme", sizeof(MorphemeObject), 0, Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION,
    morpheme_slots,
};

// ---- MorphemeList ---------------------------------------------------------------------------

constexpr const char* kListDoc =
    "A list of morphemes.\n\nAn object can not be instantiated manually.\nUse Tokenizer.tokenize(\"\") to create an "
    "empty morpheme list.";

void list_dealloc(PyObject* object) {
  auto* self = reinterpret_cast<MorphemeListObject*>(object);
  PyTypeObject* type = Py_TYPE(object);
  self->morphemes.~vector();
  self->analysed.~unique_ptr();
  self->projector.~ProjectorRef();
  self->handle.~Handle();
  self->state.~UseState();
  type->tp_free(object);
  Py_DECREF(type);
}

// Element `index` (already checked) as a Morpheme object. The caller holds shared use.
PyObject* list_element(MorphemeListObject* self, size_t index) {
  if (self->standalone) return new_standalone_morpheme(self->morphemes[index], self->projector);
  return new_list_morpheme(self, index);
}

PyObject* list_item(PyObject* object, Py_ssize_t index) {
  auto* self = reinterpret_cast<MorphemeListObject*>(object);
  SharedUse use(self->state);
  if (!use) return raise_runtime(kAlreadyMutablyBorrowed);
  const auto length = static_cast<Py_ssize_t>(self->size());
  if (index < 0 || index >= length) {
    // sq_item already added the length once to a negative index.
    PyErr_Format(PyExc_IndexError, "MorphemeList index out of range: the len is %zd but the index is %zd", length,
                 index);
    return nullptr;
  }
  return list_element(self, static_cast<size_t>(index));
}

PyObject* list_subscript(PyObject* object, PyObject* key) {
  if (!PyLong_Check(key)) {
    PyErr_Format(PyExc_TypeError, "MorphemeList indices must be int, not %s", Py_TYPE(key)->tp_name);
    return nullptr;
  }
  Py_ssize_t index = PyLong_AsSsize_t(key);
  if (index == -1 && PyErr_Occurred()) return nullptr;
  if (index < 0) {
    auto* self = reinterpret_cast<MorphemeListObject*>(object);
    index += static_cast<Py_ssize_t>(self->size());
  }
  return list_item(object, index);
}

Py_ssize_t list_length(PyObject* object) {
  auto* self = reinterpret_cast<MorphemeListObject*>(object);
  SharedUse use(self->state);
  if (!use) {
    raise_runtime(kAlreadyMutablyBorrowed);
    return -1;
  }
  return static_cast<Py_ssize_t>(self->size());
}

int list_bool(PyObject* object) {
  const Py_ssize_t length = list_length(object);
  return length < 0 ? -1 : length > 0;
}

PyObject* list_size(PyObject* object, PyObject*) {
  const Py_ssize_t length = list_length(object);
  return length < 0 ? nullptr : PyLong_FromSsize_t(length);
}

PyObject* list_internal_cost(PyObject* object, PyObject*) {
  auto* self = reinterpret_cast<MorphemeListObject*>(object);
  SharedUse use(self->state);
  if (!use) return raise_runtime(kAlreadyMutablyBorrowed);
  if (self->standalone) return raise_message("standalone morpheme lists do not have a lattice path cost");
  return PyLong_FromLong(self->analysed ? self->analysed->get_internal_cost() : 0);
}

// Calls `each(text)` with the raw surface of every morpheme; false with an exception set.
template <class Each>
bool for_each_raw_surface(MorphemeListObject* self, Each each) {
  for (size_t i = 0; i < self->size(); ++i) {
    if (self->standalone) {
      auto text = self->morphemes[i].headword();
      if (!text) {
        raise_error(text.error());
        return false;
      }
      if (!each(*text, i)) return false;
    } else if (!each(self->analysed->surface(i), i)) {
      return false;
    }
  }
  return true;
}

PyObject* list_str(PyObject* object) {
  auto* self = reinterpret_cast<MorphemeListObject*>(object);
  SharedUse use(self->state);
  if (!use) return raise_runtime(kAlreadyMutablyBorrowed);
  std::string text;
  const bool ok = for_each_raw_surface(self, [&](std::string_view surface, size_t i) {
    if (i != 0) text += ' ';
    text += surface;
    return true;
  });
  return ok ? str_of(text) : nullptr;
}

PyObject* list_repr(PyObject* object) {
  auto* self = reinterpret_cast<MorphemeListObject*>(object);
  {
    SharedUse use(self->state);
    if (!use) return raise_runtime(kAlreadyMutablyBorrowed);
  }
  std::string text = "<MorphemeList[\n";
  for (size_t i = 0; i < self->size(); ++i) {
    PyRef element;
    {
      SharedUse use(self->state);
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
  return str_of(text);
}

PyObject* list_iter(PyObject* object);

PyObject* list_empty(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  static const char* const kNames[] = {"dict"};
  static const Signature kSignature{"empty", kNames, 1};
  PyObject* bound[1];
  if (!bind_arguments(kSignature, args, nargs, kwnames, bound)) return nullptr;
  if (!warn_deprecated("Use Tokenizer.tokenize(\"\") if you need an empty MorphemeList.")) return nullptr;
  Handle handle;
  const int found = dictionary_handle_of(bound[0], handle);
  if (found < 0) return nullptr;
  if (found == 0) {
    PyErr_Format(PyExc_TypeError, "argument 'dict' must be Dictionary, not %s", Py_TYPE(bound[0])->tp_name);
    return nullptr;
  }
  return reinterpret_cast<PyObject*>(new_morpheme_list(handle, handle->default_projector));
}

PyMethodDef list_methods[] = {
    {"size", reinterpret_cast<PyCFunction>(list_size), METH_NOARGS,
     "size(self, /) -> int\n--\n\nThe number of morphemes in the list."},
    {"get_internal_cost", reinterpret_cast<PyCFunction>(list_internal_cost), METH_NOARGS,
     "get_internal_cost(self, /) -> int\n--\n\nThe cost of the analysed path from its first to its last morpheme."},
    {"empty", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(list_empty)),
     METH_FASTCALL | METH_KEYWORDS | METH_STATIC,
     "empty(dict: Dictionary) -> MorphemeList\n--\n\nAn empty MorphemeList bound to the dictionary.\n\n"
     "Deprecated: use Tokenizer.tokenize(\"\") if you need an empty MorphemeList."},
    {nullptr, nullptr, 0, nullptr},
};

PyType_Slot list_slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(list_dealloc)},
    {Py_tp_methods, list_methods},
    {Py_tp_str, reinterpret_cast<void*>(list_str)},
    {Py_tp_repr, reinterpret_cast<void*>(list_repr)},
    {Py_tp_iter, reinterpret_cast<void*>(list_iter)},
    {Py_sq_length, reinterpret_cast<void*>(list_length)},
    {Py_sq_item, reinterpret_cast<void*>(list_item)},
    {Py_mp_length, reinterpret_cast<void*>(list_length)},
    {Py_mp_subscript, reinterpret_cast<void*>(list_subscript)},
    {Py_nb_bool, reinterpret_cast<void*>(list_bool)},
    {Py_tp_doc, const_cast<char*>(kListDoc)},
    {0, nullptr},
};

PyType_Spec list_spec = {
    "varezuzad.MorphemeList", sizeof(MorphemeListObject), 0,
    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION, list_slots,
};

// ---- MorphemeIter ---------------------------------------------------------------------------

struct IterObject {
  PyObject_HEAD
  UseState state;
  MorphemeListObject* list;
  size_t next;
};

PyObject* list_iter(PyObject* object) {
  auto* self = reinterpret_cast<IterObject*>(iter_type->tp_alloc(iter_type, 0));
  if (self == nullptr) return nullptr;
  new (&self->state) UseState();
  self->list = reinterpret_cast<MorphemeListObject*>(Py_NewRef(object));
  self->next = 0;
  return reinterpret_cast<PyObject*>(self);
}

void iter_dealloc(PyObject* object) {
  auto* self = reinterpret_cast<IterObject*>(object);
  PyTypeObject* type = Py_TYPE(object);
  Py_XDECREF(reinterpret_cast<PyObject*>(self->list));
  self->state.~UseState();
  type->tp_free(object);
  Py_DECREF(type);
}

PyObject* iter_self(PyObject* object) { return Py_NewRef(object); }

PyObject* iter_next(PyObject* object) {
  auto* self = reinterpret_cast<IterObject*>(object);
  ExclusiveUse use(self->state);
  if (!use) return raise_runtime(kAlreadyBorrowed);
  MorphemeListObject* list = self->list;
  SharedUse list_use(list->state);
  if (!list_use) return raise_runtime(kAlreadyMutablyBorrowed);
  if (self->next >= list->size()) return nullptr;  // StopIteration
  return list_element(list, self->next++);
}

PyType_Slot iter_slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(iter_dealloc)},
    {Py_tp_iter, reinterpret_cast<void*>(iter_self)},
    {Py_tp_iternext, reinterpret_cast<void*>(iter_next)},
    {Py_tp_doc, const_cast<char*>("An iterator over the MorphemeList.")},
    {0, nullptr},
};

PyType_Spec iter_spec = {
    "varezuzad.MorphemeIter", sizeof(IterObject), 0, Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION,
    iter_slots,
};

}  // namespace

Result<std::string_view> StandaloneMorpheme::form(Form form) {
  const dic::LexiconSet& set = handle->lexicon();
  const dic::WordId id(word_id);
  switch (form) {
    case Form::Surface:
      return strings.headword(set, id, info);
    case Form::Normalized:
      return strings.normalized_form(set, id, info);
    case Form::Reading:
      return strings.reading_form(set, id, info);
    case Form::Dictionary:
      return strings.dictionary_form(set, id, info);
  }
  return strings.headword(set, id, info);
}

Result<StandaloneMorpheme> read_standalone(const Handle& handle, uint32_t word_id, InfoSubset subset) {
  if (word_id >= kOovBase) return fail(Error::invalid_word_id_of(word_id));
  StandaloneMorpheme morpheme;
  morpheme.handle = handle;
  morpheme.word_id = word_id;
  morpheme.subset = InfoSubset{widen_subset(subset.bits | InfoSubset::kSurface)};
  VZ_ASSIGN_OR_RETURN(morpheme.info, handle->lexicon().word_info(dic::WordId(word_id), morpheme.subset));
  VZ_ASSIGN_OR_RETURN(const std::string_view headword, morpheme.headword());
  morpheme.end_byte = static_cast<uint32_t>(headword.size());
  morpheme.end_char = static_cast<uint32_t>(char_count(headword));
  return morpheme;
}

StandaloneMorpheme oov_standalone(const Handle& handle, uint16_t pos_id, std::string surface, std::string reading,
                                  std::string normalized, std::string dictionary) {
  StandaloneMorpheme morpheme;
  morpheme.handle = handle;
  morpheme.word_id = kOovBase | pos_id;
  morpheme.subset = InfoSubset{InfoSubset::kAll};
  morpheme.info.subset = InfoSubset{InfoSubset::kAll};
  morpheme.info.pos_id = pos_id;
  morpheme.end_byte = static_cast<uint32_t>(surface.size());
  morpheme.end_char = static_cast<uint32_t>(char_count(surface));
  morpheme.strings =
      dic::StringsCache::filled(std::move(surface), std::move(reading), std::move(normalized), std::move(dictionary));
  return morpheme;
}

analysis::MorphemeList& MorphemeListObject::rebind_analysed(const Handle& new_handle, ProjectorRef new_projector) {
  if (!analysed || handle != new_handle) analysed = std::make_unique<analysis::MorphemeList>(new_handle->context);
  handle = new_handle;
  projector = std::move(new_projector);
  standalone = false;
  morphemes.clear();
  return *analysed;
}

void MorphemeListObject::rebind_standalone(const Handle& new_handle, ProjectorRef new_projector,
                                           std::vector<StandaloneMorpheme> items) {
  handle = new_handle;
  projector = std::move(new_projector);
  standalone = true;
  morphemes = std::move(items);
}

bool is_morpheme_list(PyObject* object) { return list_type != nullptr && PyObject_TypeCheck(object, list_type); }
bool is_morpheme(PyObject* object) { return morpheme_type != nullptr && PyObject_TypeCheck(object, morpheme_type); }

MorphemeListObject* new_morpheme_list(const Handle& handle, ProjectorRef projector) {
  if (list_type == nullptr) {
    raise_internal("MorphemeList type is not initialised");
    return nullptr;
  }
  auto* self = reinterpret_cast<MorphemeListObject*>(list_type->tp_alloc(list_type, 0));
  if (self == nullptr) return nullptr;
  new (&self->state) UseState();
  new (&self->handle) Handle(handle);
  new (&self->projector) ProjectorRef(std::move(projector));
  self->standalone = false;
  new (&self->analysed) std::unique_ptr<analysis::MorphemeList>();
  new (&self->morphemes) std::vector<StandaloneMorpheme>();
  return self;
}

PyObject* new_standalone_morpheme(StandaloneMorpheme morpheme, ProjectorRef projector) {
  MorphemeObject* self = allocate_morpheme();
  if (self == nullptr) return nullptr;
  self->own = std::make_unique<StandaloneMorpheme>(std::move(morpheme));
  self->projector = std::move(projector);
  return reinterpret_cast<PyObject*>(self);
}

int pos_id_of_morpheme(PyObject* object) {
  if (!is_morpheme(object)) {
    PyErr_Format(PyExc_TypeError, "argument 'm' must be Morpheme, not %s", Py_TYPE(object)->tp_name);
    return -1;
  }
  Access a(object);
  if (!a.ok()) return -1;
  return a.pos_id();
}

bool out_argument(PyObject* value, MorphemeListObject*& out) {
  out = nullptr;
  if (!given(value)) return true;
  if (!is_morpheme_list(value)) {
    PyErr_Format(PyExc_TypeError, "argument 'out' must be MorphemeList, not %s", Py_TYPE(value)->tp_name);
    return false;
  }
  out = reinterpret_cast<MorphemeListObject*>(value);
  return true;
}

int add_morpheme_classes(PyObject* module) {
  PyRef list = PyRef::steal(PyType_FromSpec(&list_spec));
  if (!list || add_type(module, list.get(), "MorphemeList", "varezuzad.morphemelist") < 0) return -1;
  PyRef morpheme = PyRef::steal(PyType_FromSpec(&morpheme_spec));
  if (!morpheme || add_type(module, morpheme.get(), "Morpheme", "varezuzad.morpheme") < 0) return -1;
  PyRef iter = PyRef::steal(PyType_FromSpec(&iter_spec));
  if (!iter) return -1;
  PyRef iter_module = PyRef::steal(PyUnicode_FromString("varezuzad.morphemelist"));
  if (!iter_module || PyObject_SetAttrString(iter.get(), "__module__", iter_module.get()) < 0) return -1;
  // The iterator type is not a module attribute: it stays alive through this reference.
  list_type = reinterpret_cast<PyTypeObject*>(list.get());
  morpheme_type = reinterpret_cast<PyTypeObject*>(morpheme.get());
  iter_type = reinterpret_cast<PyTypeObject*>(iter.release());
  return 0;
}

}  // namespace varezuzad::py
