// The writers of the parts of a dictionary file, one per part, in the order the builder
// appends them (each .cpp here writes one part, mirroring the reader that reads it):
//
//   ConnMatrix        conn_matrix_writer.cpp         read by dic/connection_matrix.h
//   POS               pos_table_writer.cpp           read by dic/grammar.h
//   WordPointers      word_id_table_writer.cpp       read by dic/lexicon/word_id_table.h
//   TrieIndex         trie_writer.cpp                read by dic/lexicon/trie.h
//   Strings           strings_writer.cpp             read by dic/format/string_ptr.h
//   Entries           entries_writer.cpp             read by dic/word_info/word_info.h
//   ReferenceIdTable  reference_id_table_writer.cpp  read by dic/loaded_dictionary.h
//   header            header_writer.cpp              read by dic/format/description.h
//
// A writer appends its part to `out`; errors carry the file and line the build report names
// ("<pos-table>", "<trie>", "<string store>", "<write entries>"). The index, the trie and the
// string layout are computed before their parts are written, so that the report times only
// the writing of those parts. Stateless.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dic/build/conn_matrix_reader.h"
#include "dic/build/double_array_builder.h"
#include "dic/build/lexicon/entry_layout.h"
#include "dic/build/lexicon/lexicon_collector.h"
#include "dic/build/lexicon/resolver.h"
#include "dic/build/lexicon/string_store.h"
#include "dic/format/description.h"
#include "util/error.h"

namespace varezuzad::build {

// One entry being written, seen through its raw row (texts, ids, lists) and its resolution.
struct EntryView {
  const LexiconCollector& lexicon;
  const Resolution& resolution;
  const ResolvedEntry& resolved;
  const RawEntry& raw;

  bool synthesized() const { return resolved.synthesized; }
  TextId index_form() const { return synthesized() ? TextPool::kEmpty : raw.index_form; }
  TextId headword() const { return synthesized() ? resolved.synthesized_headword : raw.headword; }
  int16_t left_id() const { return synthesized() ? int16_t{-1} : raw.left_id; }
  int16_t right_id() const { return synthesized() ? int16_t{-1} : raw.right_id; }
  int16_t cost() const { return synthesized() ? int16_t{32767} : raw.cost; }
  bool has_reference_id() const { return !synthesized() && raw.reference_id != TextPool::kEmpty; }
  std::span<const uint32_t> pointers(ListRange list) const { return resolution.pointers(list); }
};

// The entries being written: the resolved entries in file order with the rows they came from.
struct EntrySet {
  const LexiconCollector& lexicon;
  const Resolution& resolution;

  size_t size() const { return resolution.entries.size(); }
  EntryView view(size_t i) const {
    const ResolvedEntry& resolved = resolution.entries[i];
    return {lexicon, resolution, resolved, lexicon.entries[resolved.source]};
  }
};

// ConnMatrix: i16 left size, i16 right size (returned here), then the cost array as read,
// which the caller appends as it is. InvalidConnSize ("<connection>") for a negative size.
Status write_conn_matrix_sizes(const ConnMatrixData& matrix, std::string& out);

// POS: i16 count, then the six texts of every POS from `inherited` on (a user dictionary
// carries only the POS it adds). InvalidSize ("<pos-table>", POS written before it) for a
// text longer than a counted UTF-16 text may be.
Status write_pos_table(const PosTable& table, size_t inherited, std::string& out);

// The index: indexed entries grouped by index form in order of first appearance, each group's
// offset in the WordPointers part paired with its key for the trie, sorted by key; entries
// with a negative left id and an index form go to one trailing group no key points to.
struct WordIndex {
  std::string word_id_table;  // the WordPointers part
  std::vector<TrieKey> keys;  // ascending by key bytes
};
WordIndex build_word_index(const EntrySet& entries);

// The TrieIndex units over sorted `keys`. TrieBuildFailure ("<trie>") when the double-array
// builder refuses them.
Result<std::vector<uint32_t>> build_trie(std::span<const TrieKey> keys);
void write_trie(std::span<const uint32_t> units, std::string& out);

// Lays out the headword and reading form of every entry in `store`. InvalidStringPointer
// ("<string store>") for a text too long to point at.
Status lay_out_strings(const EntrySet& entries, StringStore& store);
// Strings: the laid-out UTF-16 units.
void write_strings(const StringStore& store, std::string& out);

// Entries: the reserved bytes, then every entry zero-padded to its size. InvalidFieldSize or
// InvalidSize ("<write entries>", the entry's position) for a field beyond its limit.
Status write_entries(const EntrySet& entries, const StringStore& strings, std::string& out);

// ReferenceIdTable: varint count, then (word pointer, reference id) of every indexed entry with
// a reference id.
void write_reference_id_table(const EntrySet& entries, std::string& out);

// The header texts of a dictionary being written.
struct HeaderTexts {
  std::string_view description;
  std::string_view signature;
  std::string_view reference;
};
// The encoded header: texts, build time, the counters of `entries` and the part table.
// InvalidCompileTime before the epoch; InvalidSize for a text of 2^32 bytes or more.
Result<std::string> write_header(const HeaderTexts& texts, int64_t compile_seconds, const EntrySet& entries,
                                 std::span<const dic::PartRecord> parts);

}  // namespace varezuzad::build
