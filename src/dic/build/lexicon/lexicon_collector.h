// LexiconCollector: what the lexicons of one builder have produced, in reading order.
//
// Rows are RawEntry values whose texts live in `texts` and whose lists are ranges of the flat
// `refs` and `synonyms` arrays: one allocation per kind of data instead of several per row,
// which keeps a lexicon of a million rows compact. `files` names the lexicons that rows'
// locations refer to. Not thread-safe: one collector per builder.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dic/build/build_error.h"
#include "dic/build/lexicon/pos_table.h"
#include "dic/build/lexicon/raw_entry.h"
#include "dic/build/lexicon/text_pool.h"

namespace varezuzad::build {

struct LexiconCollector {
  TextPool texts;
  PosTable pos_table;
  std::vector<RawEntry> entries;
  std::vector<EntryRef> refs;      // split lists and word structures of all entries
  std::vector<uint32_t> synonyms;  // synonym groups of all entries
  std::vector<std::string> files;  // as errors name them: the path, or "" for memory

  std::string_view text(TextId id) const { return texts[id]; }
  std::span<const EntryRef> list(ListRange range) const { return {refs.data() + range.begin, range.size}; }
  std::span<const uint32_t> synonym_groups(const RawEntry& entry) const {
    return {synonyms.data() + entry.synonym_groups.begin, entry.synonym_groups.size};
  }

  // The text an error shows for a reference: "<self>", the number, the headword, or
  // "headword,pos1,...,pos6,reading[,reference id]".
  std::string describe(const EntryRef& ref) const;

  // `cause` placed at the row `entry` was read from.
  Error at_row(const RawEntry& entry, const BuildCause& cause) const { return cause.at(files[entry.file], entry.line); }
};

}  // namespace varezuzad::build
