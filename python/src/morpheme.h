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
#include "dic/word_info/info_subset.h"
#include "dic/word_info/word_info.h"
#include "dictionary_handle.h"
#include "projection.h"
#include "py_ref.h"
#include "use_state.h"

namespace varezuzad::py {

// A morpheme read from the dictionary on its own, not a node of an analysed path. Offsets are
// in its own headword (begin 0) unless it is a part of a split morpheme.
struct StandaloneMorpheme {
  Handle handle;
  uint32_t word_id = 0;
  uint32_t begin_byte = 0;
  uint32_t end_byte = 0;
  uint32_t begin_char = 0;
  uint32_t end_char = 0;
  dic::InfoSubset subset{dic::InfoSubset::kAll};
  dic::WordInfoData info;
  dic::StringsCache strings;

  bool is_oov() const { return word_id >= 0xF0000000u; }
  Result<std::string_view> headword() { return strings.headword(handle->lexicon(), dic::WordId(word_id), info); }
  Result<std::string_view> form(Form form);
};

// The standalone morpheme of `word_id` read with `subset` (widened: the headword, and the
// index-form length for the split lists), placed at 0..length of its headword. InvalidWordId
// for an OOV id or an id naming no entry.
Result<StandaloneMorpheme> read_standalone(const Handle& handle, uint32_t word_id, dic::InfoSubset subset);

// An out-of-vocabulary morpheme with all fields counted as loaded.
StandaloneMorpheme oov_standalone(const Handle& handle, uint16_t pos_id, std::string surface, std::string reading,
                                  std::string normalized, std::string dictionary);

struct MorphemeListObject {
  PyObject_HEAD
  UseState state;
  Handle handle;
  ProjectorRef projector;
  bool standalone;
  std::unique_ptr<analysis::MorphemeList> analysed;  // present when !standalone
  std::vector<StandaloneMorpheme> morphemes;          // when standalone

  size_t size() const { return standalone ? morphemes.size() : (analysed ? analysed->size() : 0); }
  // Rebinds to `handle` and `projector` with an analysed backing, keeping the core list (and its
  // buffers) when it already belongs to the same dictionary. The caller holds exclusive use.
  analysis::MorphemeList& rebind_analysed(const Handle& handle, ProjectorRef projector);
  // Rebinds to a standalone backing holding `items`. The caller holds exclusive use.
  void rebind_standalone(const Handle& handle, ProjectorRef projector, std::vector<StandaloneMorpheme> items);
};

bool is_morpheme_list(PyObject* object);
bool is_morpheme(PyObject* object);
// A new empty analysed list; nullptr with an exception set.
MorphemeListObject* new_morpheme_list(const Handle& handle, ProjectorRef projector);
// A new standalone Morpheme object.
PyObject* new_standalone_morpheme(StandaloneMorpheme morpheme, ProjectorRef projector);
// The POS id of a Morpheme object (for the POS matcher); -1 with an exception set on failure.
int pos_id_of_morpheme(PyObject* object);

// Converts an `out` argument: nullptr when not given, else the list (TypeError otherwise:
// returns false).
bool out_argument(PyObject* value, MorphemeListObject*& out);

int add_morpheme_classes(PyObject* module);

}  // namespace varezuzad::py
