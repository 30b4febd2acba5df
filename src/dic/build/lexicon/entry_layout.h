// How one lexicon row becomes a word entry (format in dic/format/entry_header.h): which of its
// split lists are stored and which are marked as the same as the list before, its size, and
// the resolved entry that the writer encodes.
//
// A split list equal to the list before it (B to C, A to B, word structure to A) is not
// written again but marked. Equality is decided on the lists as written in the lexicon, both
// when pointers are assigned and when entries are written, so the two always agree. Stateless.
#pragma once

#include <cstdint>

#include "dic/build/lexicon/lexicon_collector.h"

namespace varezuzad::build {

struct ListSharing {
  bool b_same_as_c;
  bool a_same_as_b;
  bool structure_same_as_a;
};

ListSharing list_sharing(const LexiconCollector& lexicon, const RawEntry& entry);

// Size in bytes of the entry written for `entry` (a multiple of 8).
uint64_t entry_size(const LexiconCollector& lexicon, const RawEntry& entry);

// A word entry with every reference turned into a word pointer (dictionary bits included);
// its lists' pointers are in the Resolution (resolver.h). Text fields come from the raw entry
// `source`; a synthesized entry (a normalized form that names no existing word) takes them
// from the entry that named it, with its own headword.
struct ResolvedEntry {
  uint32_t source = 0;
  uint32_t pointer = 0;  // this entry's own word pointer
  uint32_t normalized_form = 0;
  uint32_t dictionary_form = 0;
  bool synthesized = false;
  TextId synthesized_headword = TextPool::kEmpty;
};

}  // namespace varezuzad::build
