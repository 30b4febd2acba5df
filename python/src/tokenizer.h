// SplitMode and Tokenizer, plus the argument conversions other classes share: a `mode`
// argument to a split mode, and a `fields` argument to an InfoSubset.
//
// Thread-safety: a Tokenizer serves one call at a time (exclusive use, never waits); several
// tokenizers over one dictionary analyse in parallel with the GIL released.
#pragma once

#include <cstdint>

#include "analysis/split_mode.h"
#include "dictionary_handle.h"
#include "projection.h"
#include "py_ref.h"

namespace varezuzad::py {

// The mode rule: a str ("A", "b", ...) or a SplitMode; VelkariError otherwise (false).
bool convert_mode(PyObject* value, analysis::SplitMode& out);
// None -> all fields; a set of field names -> their bits. TypeError or VelkariError (false).
bool convert_fields(PyObject* value, uint32_t& out);
// The split-list field of a mode (A: 0x100, B: 0x080, C: none).
uint32_t split_field(analysis::SplitMode mode);
// The subset rules of tokenizer creation: 0x002 with the forms, 0x020 with the split lists.
uint32_t widen_subset(uint32_t bits);

// A new Tokenizer over `handle`; nullptr with an exception set.
PyObject* new_tokenizer(const Handle& handle, analysis::SplitMode mode, uint32_t subset, ProjectorRef projector);

int add_split_mode(PyObject* module);
int add_tokenizer(PyObject* module);

}  // namespace varezuzad::py
