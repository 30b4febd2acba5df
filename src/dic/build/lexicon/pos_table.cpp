#include "dic/build/lexicon/pos_table.h"

#include "dic/build/lexicon/raw_entry.h"

namespace varezuzad::build {

std::string PosTable::key_of(const PosTexts& texts) {
  std::string key;
  for (const std::string& text : texts) {
    key += text;
    key.push_back('\0');
  }
  return key;
}

CauseResult<uint16_t> PosTable::get_or_add(const PosTexts& texts) {
  std::string key = key_of(texts);
  if (auto found = ids_.find(key); found != ids_.end()) return found->second;
  if (entries_.size() >= kMaxPos) {
    std::string joined;
    for (size_t i = 0; i < texts.size(); ++i) {
      if (i > 0) joined.push_back(',');
      joined += texts[i];
    }
    return fail_cause(cause::pos_limit_exceeded(joined));
  }
  const auto id = static_cast<uint16_t>(entries_.size());
  entries_.push_back(texts);
  ids_.emplace(std::move(key), id);
  return id;
}

void PosTable::push_inherited(const PosTexts& texts) {
  const auto id = static_cast<uint16_t>(entries_.size());
  ids_.emplace(key_of(texts), id);
  entries_.push_back(texts);
}

std::string EntryRef::display(const PosTable& pos_table) const {
  switch (kind) {
    case Kind::Own: return "<self>";
    case Kind::EntryIndex: return std::to_string(index);
    case Kind::HeadwordText: return headword;
    case Kind::EntrySpec: break;
  }
  std::string text = headword;
  if (pos_id < pos_table.size()) {
    for (const std::string& part : pos_table[pos_id]) {
      text.push_back(',');
      text += part;
    }
  } else {
    text += "," + std::to_string(static_cast<int16_t>(pos_id));
  }
  text += "," + reading;
  if (reference_id) text += "," + *reference_id;
  return text;
}

}  // namespace varezuzad::build
