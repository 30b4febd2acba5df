/*
 * Renders a reference for error messages. An entry spec shows its headword and its POS parts when
 * pos_id is in the table, or otherwise the id as a signed 16-bit number, so an id stored from a
 * negative value shows as negative. It then shows its reading and any reference id.
 */
#include "dic/build/lexicon/lexicon_collector.h"

namespace varezuzad::build {

std::string LexiconCollector::describe(const EntryRef& ref) const {
  switch (ref.kind) {
    case EntryRef::Kind::Own: return "<self>";
    case EntryRef::Kind::EntryIndex: return std::to_string(ref.index);
    case EntryRef::Kind::HeadwordText: return std::string(text(ref.headword));
    case EntryRef::Kind::EntrySpec: break;
  }
  std::string shown(text(ref.headword));
  if (ref.pos_id < pos_table.size()) {
    for (const std::string& part : pos_table[ref.pos_id]) {
      shown.push_back(',');
      shown += part;
    }
  } else {
    shown += "," + std::to_string(static_cast<int16_t>(ref.pos_id));
  }
  shown.push_back(',');
  shown += text(ref.reading);
  if (ref.reference_id != TextPool::kEmpty) {
    shown.push_back(',');
    shown += text(ref.reference_id);
  }
  return shown;
}

}  // namespace varezuzad::build
