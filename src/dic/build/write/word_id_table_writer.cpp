/*
 * Builds the word id table and the trie keys that point into it. Entries that are not synthesized
 * and have a non-negative left id are grouped by index form in order of first appearance, with a
 * counting pass, an offset pass and a fill pass. Each group's word pointers are appended to
 * word_id_table, and its key records the byte offset where the group starts. Entries with a
 * negative left id and a non-empty index form go into one trailing group that no key refers to.
 * The keys are finally sorted by prefix_key, then by full text.
 */
#include <algorithm>
#include <cstring>
#include <utility>

#include "dic/build/prefix_key.h"
#include "dic/build/write/part_writers.h"
#include "dic/format/word_id_group.h"
#include "dic/word_id.h"

namespace varezuzad::build {
namespace {

constexpr uint32_t kNoGroup = UINT32_MAX;

}  // namespace

WordIndex build_word_index(const EntrySet& entries) {
  const LexiconCollector& lexicon = entries.lexicon;
  // Groups in order of first appearance, laid out flat: counted first, then filled.
  std::vector<uint32_t> group_of(lexicon.texts.size(), kNoGroup);  // by index form
  std::vector<TextId> group_keys;
  std::vector<uint32_t> group_start;  // counts, then start positions in `members`
  std::vector<uint32_t> non_indexed;
  for (size_t i = 0; i < entries.size(); ++i) {
    const EntryView entry = entries.view(i);
    if (entry.synthesized()) continue;
    const TextId key = entry.raw.index_form;
    if (entry.raw.left_id >= 0) {
      if (group_of[key] == kNoGroup) {
        group_of[key] = static_cast<uint32_t>(group_keys.size());
        group_keys.push_back(key);
        group_start.push_back(0);
      }
      ++group_start[group_of[key]];
    } else if (key != TextPool::kEmpty) {
      non_indexed.push_back(dic::WordId(entry.resolved.pointer).word_pointer());
    }
  }
  uint32_t total = 0;
  // Turns the counts into start offsets in place: counts 2, 3, 1 become starts 0, 2, 5, with a
  // total of 6.
  for (uint32_t& start : group_start) total += std::exchange(start, total);
  // The end sentinel lets group g span group_start[g] up to group_start[g + 1].
  group_start.push_back(total);
  std::vector<uint32_t> members(total);
  // One fill cursor per group, copied from the starts without the sentinel.
  std::vector<uint32_t> filled(group_start.begin(), group_start.end() - 1);
  for (size_t i = 0; i < entries.size(); ++i) {
    const EntryView entry = entries.view(i);
    if (entry.synthesized() || entry.raw.left_id < 0) continue;
    // The filter matches the counting pass, so every slot is filled exactly once, and members keep
    // entry order within their group.
    members[filled[group_of[entry.raw.index_form]]++] = dic::WordId(entry.resolved.pointer).word_pointer();
  }
  const auto groups = group_keys.size();

  WordIndex index;
  // A group takes a few bytes: a count and small deltas.
  index.word_id_table.reserve(groups * 13);
  struct Keyed {
    uint64_t prefix;
    TrieKey key;
  };
  std::vector<Keyed> keys;
  keys.reserve(groups);
  for (size_t g = 0; g < groups; ++g) {
    const std::string_view key = lexicon.text(group_keys[g]);
    // The offset is taken before the group is appended, so it is the byte position where that
    // group begins.
    keys.push_back({prefix_key(key), {key, static_cast<uint32_t>(index.word_id_table.size())}});
    dic::append_word_id_group(index.word_id_table,
                              std::span(members.data() + group_start[g], group_start[g + 1] - group_start[g]));
  }
  // Appended after all keyed groups, so no key's offset ever points at it.
  if (!non_indexed.empty()) dic::append_word_id_group(index.word_id_table, non_indexed);
  // Ties on the prefix are broken by the full text, giving a total order over distinct keys.
  std::sort(keys.begin(), keys.end(), [](const Keyed& a, const Keyed& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    return a.key.key < b.key.key;
  });
  index.keys.reserve(keys.size());
  for (const Keyed& keyed : keys) index.keys.push_back(keyed.key);
  return index;
}

}  // namespace varezuzad::build
