// DictionaryHandle: the loaded dictionary as every Python object made from a `Dictionary`
// shares it — the assembled dictionary, an analysis context over it, the parts of speech as
// Python tuples (index = POS id, each made on first use) and the default projector of the
// configuration, and the recipe it was opened with (for pickling). Held through one
// shared_ptr; the last holder releases it.
//
// Thread-safety: immutable after creation, but for the cache of POS tuples. Those are Python
// objects: they are only made and touched with the GIL held, and the handle is released by
// Python objects' deallocators, which run under the GIL.
#pragma once

#include <memory>
#include <vector>

#include "analysis/analysis_context.h"
#include "config/projection.h"
#include "dic/assembly/assembled_dictionary.h"
#include "projection.h"
#include "py_ref.h"

namespace varezuzad::py {

struct DictionaryHandle {
  std::shared_ptr<const dic::AssembledDictionary> dictionary;
  analysis::AnalysisContext context;
  // The tuple of six str of each POS id, made when first asked for: converting all of them
  // (667 for IPAdic, seven objects each) was a sixth of opening a dictionary.
  mutable std::vector<PyRef> pos_tuples;
  config::Projection projection = config::Projection::Surface;
  ProjectorRef default_projector;
  // What opens this dictionary again in another process: the tuple (config, resource_dir,
  // dict, base_dir) of Dictionary's arguments, relative paths made absolute (dictionary.cpp).
  PyRef recipe;

  const dic::LexiconSet& lexicon() const { return dictionary->lexicon_set(); }
  size_t pos_count() const { return pos_tuples.size(); }
  // Borrowed reference to the cached tuple of `pos_id` (< pos_count()); nullptr with an
  // exception set when it cannot be made.
  PyObject* pos_tuple(uint16_t pos_id) const;
};

using Handle = std::shared_ptr<const DictionaryHandle>;

// The handle of a Dictionary object: 1 with `out` set, 0 when `object` is not a Dictionary,
// -1 with an exception set when it is one but closed.
int dictionary_handle_of(PyObject* object, Handle& out);

}  // namespace varezuzad::py
