// One lexicon row as read, before references are resolved.
//
// Texts are ids in the collector's TextPool, and a row's lists are ranges of the collector's
// flat lists (see lexicon_collector.h), so a row is a small plain value. An EntryRef names
// another word (or the entry itself) in one of the forms a lexicon may use; resolution turns
// it into a word pointer.
#pragma once

#include <cstdint>

#include "dic/build/lexicon/text_pool.h"

namespace varezuzad::build {

enum class SplitMode : uint8_t { A, B, C };

struct EntryRef {
  enum class Kind : uint8_t {
    Own,           // the entry itself
    EntryIndex,    // the n-th entry in reading order; bit 28 = the user dictionary's own entries
    HeadwordText,  // the first entry with this headword (normalized forms only)
    EntrySpec,     // headword + POS id + reading (+ reference id)
  };
  Kind kind = Kind::Own;
  uint16_t pos_id = 0;                       // EntrySpec
  uint32_t index = 0;                        // EntryIndex
  TextId headword = TextPool::kEmpty;        // HeadwordText, EntrySpec
  TextId reading = TextPool::kEmpty;         // EntrySpec
  TextId reference_id = TextPool::kEmpty;    // EntrySpec; empty: none

  static EntryRef own() { return EntryRef{}; }
  static EntryRef entry_index(uint32_t value) {
    EntryRef r;
    r.kind = Kind::EntryIndex;
    r.index = value;
    return r;
  }
  static EntryRef headword_text(TextId text) {
    EntryRef r;
    r.kind = Kind::HeadwordText;
    r.headword = text;
    return r;
  }

  bool operator==(const EntryRef&) const = default;
};

// A run of items in one of the collector's flat lists.
struct ListRange {
  uint32_t begin = 0;
  uint32_t size = 0;
};

struct RawEntry {
  TextId index_form = TextPool::kEmpty;
  TextId headword = TextPool::kEmpty;      // the row's HEADWORD when given, else its index form
  TextId reading_form = TextPool::kEmpty;
  TextId user_data = TextPool::kEmpty;     // empty: none
  TextId reference_id = TextPool::kEmpty;  // empty: none
  int16_t left_id = 0;
  int16_t right_id = 0;
  int16_t cost = 0;
  uint16_t pos_id = 0;
  SplitMode mode = SplitMode::C;
  EntryRef normalized_form;
  EntryRef dictionary_form;
  ListRange splits_a;  // in the collector's refs
  ListRange splits_b;
  ListRange splits_c;
  ListRange word_structure;
  ListRange synonym_groups;  // in the collector's synonyms
  // Where the row was read: the collector's file number and the 1-based line.
  uint32_t file = 0;
  uint32_t line = 0;
};

}  // namespace varezuzad::build
