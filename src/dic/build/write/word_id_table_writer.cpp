#include <algorithm>
#include <unordered_map>

#include "dic/build/write/part_writers.h"
#include "dic/format/word_id_group.h"
#include "dic/word_id.h"

namespace varezuzad::build {

WordIndex build_word_index(const EntrySet& entries) {
  std::vector<std::string_view> group_keys;
  std::vector<std::vector<uint32_t>> groups;
  std::unordered_map<std::string_view, size_t> group_of;
  std::vector<uint32_t> non_indexed;
  for (const ResolvedEntry& entry : entries.resolved) {
    if (entry.synthesized()) continue;
    const RawEntry& source = entries.raw[entry.source];
    const uint32_t pointer = dic::WordId(entry.pointer).word_pointer();
    if (source.left_id >= 0) {
      auto [it, added] = group_of.emplace(source.index_form, groups.size());
      if (added) {
        group_keys.push_back(source.index_form);
        groups.emplace_back();
      }
      groups[it->second].push_back(pointer);
    } else if (!source.index_form.empty()) {
      non_indexed.push_back(pointer);
    }
  }

  WordIndex index;
  // A group takes a few bytes: a count and small deltas.
  index.word_id_table.reserve(groups.size() * 13);
  index.keys.reserve(groups.size());
  for (size_t g = 0; g < groups.size(); ++g) {
    index.keys.push_back({group_keys[g], static_cast<uint32_t>(index.word_id_table.size())});
    dic::append_word_id_group(index.word_id_table, groups[g]);
  }
  if (!non_indexed.empty()) dic::append_word_id_group(index.word_id_table, non_indexed);
  std::sort(index.keys.begin(), index.keys.end(), [](const TrieKey& a, const TrieKey& b) { return a.key < b.key; });
  return index;
}

}  // namespace varezuzad::build
