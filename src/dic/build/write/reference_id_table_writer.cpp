/*
 * Writes a varint count of the entries that have a reference id and a non-empty index form, then
 * for each one its word pointer as a varint and its reference text as UTF-8.
 */
#include "dic/build/write/part_writers.h"
#include "dic/format/codec.h"
#include "dic/format/entry_header.h"
#include "dic/word_id.h"

namespace varezuzad::build {

void write_reference_id_table(const EntrySet& entries, std::string& out) {
  // Records are gathered apart because the count must come before them and is known only after the
  // loop.
  std::string records;
  uint64_t count = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    const EntryView entry = entries.view(i);
    if (!entry.has_reference_id() || entry.index_form() == TextPool::kEmpty) continue;
    dic::append_varint(records, dic::WordId(entry.resolved.pointer).word_pointer());
    dic::append_utf8_string(records, entry.lexicon.text(entry.raw.reference_id));
    ++count;
  }
  dic::append_varint(out, count);
  out += records;
}

}  // namespace varezuzad::build
