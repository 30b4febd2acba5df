// MorphemeList, Morpheme and MorphemeIter: analysis and lookup results as Python sees them.
//
// A list is either analysed (the core morpheme list: the path over the analysed text) or
// standalone (a vector of morphemes read straight from the dictionary: lookups over every
// entry, splits of standalone morphemes). A Morpheme is either an index into a list (holding
// the list alive) or a standalone value of its own. Every accessor reads on demand.
//
// Thread-safety: each object carries a use state (use_state.h); a list being refilled by one
// thread cannot be read by another, which fails at once instead of waiting.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/mlist.h"
#include "dic/lexicon/strings_cache.h"
#include "dic/word_id.h"
#include "dic/word_info/info_subset.h"
#include "dic/word_info/word_info.h"
#include "dictionary_handle.h"
#include "projection.h"
#include "py_ref.h"
#include "py_type.h"
#include "use_state.h"

namespace varezuzad::py {

// A morpheme read from the dictionary on its own, not a node of an analysed path. Offsets are
// in its own headword (begin 0) unless it is a part of a split morpheme.
struct StandaloneMorpheme {
  Handle handle;
  dic::WordId word_id;
  uint32_t begin_byte = 0;
  uint32_t end_byte = 0;
  uint32_t begin_char = 0;
  uint32_t end_char = 0;
  dic::InfoSubset subset{dic::InfoSubset::kAll};
  dic::WordInfoData info;
  dic::StringsCache strings;

  Result<std::string_view> headword() { return strings.headword(handle->lexicon(), word_id, info); }
  Result<std::string_view> form(Form form);
};

// The standalone morpheme of `word_id` read with `subset` (widened: the headword, and the
// index-form length for the split lists), placed at 0..length of its headword. InvalidWordId
// for an OOV id or an id naming no entry.
Result<StandaloneMorpheme> read_standalone(const Handle& handle, dic::WordId word_id, dic::InfoSubset subset);

// An out-of-vocabulary morpheme with all fields counted as loaded.
StandaloneMorpheme oov_standalone(const Handle& handle, uint16_t pos_id, std::string surface, std::string reading,
                                  std::string normalized, std::string dictionary);

// The value of a MorphemeList object.
struct MorphemeListObject {
  Handle handle;
  ProjectorRef projector;
  bool standalone = false;
  std::unique_ptr<analysis::MorphemeList> analysed;  // present when !standalone; uses `handle`
  std::vector<StandaloneMorpheme> morphemes;          // when standalone
  UseState state;

  size_t size() const { return standalone ? morphemes.size() : (analysed ? analysed->size() : 0); }
  // Rebinds to `handle` and `projector` with an analysed backing, keeping the core list (and its
  // buffers) when it already belongs to the same dictionary. The caller holds exclusive use.
  analysis::MorphemeList& rebind_analysed(const Handle& handle, ProjectorRef projector);
  // Rebinds to a standalone backing holding `items`. The caller holds exclusive use.
  void rebind_standalone(const Handle& handle, ProjectorRef projector, std::vector<StandaloneMorpheme> items);
};

// The list a call fills and returns: the caller's `out` list, or a new one. Held under
// exclusive use from take() until release().
class ResultList {
 public:
  // Takes `out` (a MorphemeList object, or nullptr for a new list bound to `handle` and
  // `projector`) for exclusive use. False with an exception set, VelkariError "out was used
  // twice at the same time" when the list is in use.
  bool take(PyObject* out, const Handle& handle, const ProjectorRef& projector);
  MorphemeListObject& operator*() const { return PyType<MorphemeListObject>::of(list_.get()); }
  MorphemeListObject* operator->() const { return &**this; }
  // Gives back exclusive use and hands the list (a new reference) to the caller.
  PyObject* release();

 private:
  PyRef list_;
  std::optional<ExclusiveUse> use_;
};

// A new standalone Morpheme object.
PyObject* new_standalone_morpheme(StandaloneMorpheme morpheme, ProjectorRef projector);
// The POS id of a Morpheme object (for the POS matcher); -1 with an exception set on failure.
int pos_id_of_morpheme(PyObject* object);

// Converts an `out` argument: nullptr when not given, else the MorphemeList object (TypeError
// otherwise: returns false).
bool out_argument(PyObject* value, PyObject*& out);

int add_morpheme_classes(PyObject* module);

}  // namespace varezuzad::py
