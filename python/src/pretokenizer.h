// VelkariPreTokenizer: the analyzer as a pre-tokenizer of the `tokenizers` package. Each
// normalized string that package hands over is split into one piece per morpheme: a slice of
// the string, a new string holding the projected form, or whatever a user handler returns.
//
// Thread-safety: one object may be called from many threads at once. Every thread analyses
// on an analysis state and a result list of its own (per_thread.h), with the GIL released
// around the analysis; a nested call on the same thread (a handler calling the same
// pre-tokenizer) fails instead of reusing the state in use.
#pragma once

#include <cstdint>

#include "analysis/split_mode.h"
#include "dictionary_handle.h"
#include "projection.h"
#include "py_ref.h"

namespace varezuzad::py {

// tokenizers.pre_tokenizers.PreTokenizer.custom() around a new VelkariPreTokenizer that
// analyses in `mode`, loading the entry fields of `subset`. With a `handler` (a callable) the
// pieces are what it returns; without one they are slices of the given string, or new strings
// with the form `projector` reports when there is one. Nullptr with an exception set (an
// exception of the import or of custom() propagates).
PyObject* new_pre_tokenizer(const Handle& handle, analysis::SplitMode mode, uint32_t subset, PyRef handler,
                            ProjectorRef projector);

int add_pre_tokenizer(PyObject* module);

}  // namespace varezuzad::py
