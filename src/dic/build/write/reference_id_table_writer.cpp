#include "dic/build/write/part_writers.h"
#include "dic/format/codec.h"
#include "dic/format/entry_header.h"

namespace varezuzad::build {

void write_reference_id_table(const EntrySet& entries, std::string& out) {
  std::string records;
  uint64_t count = 0;
  uint64_t offset = dic::kFirstEntryOffset;
  for (const ResolvedEntry& entry : entries.resolved) {
    const RawEntry& source = entries.raw[entry.source];
    if (!entry.synthesized() && !source.index_form.empty() && source.reference_id) {
      dic::append_varint(records, dic::word_pointer_at(offset));
      dic::append_utf8_string(records, *source.reference_id);
      ++count;
    }
    offset += entry_size(source);
  }
  dic::append_varint(out, count);
  out += records;
}

}  // namespace varezuzad::build
