/*
 * Decides which of an entry's split lists are stored, and from that the entry's byte size.
 * list_sharing compares each list with the one before it element by element. entry_size always
 * counts C and the synonym groups, and counts B, A and the word structure only when they differ
 * from their predecessor. It adds the user data's UTF-16 length when there is any.
 */
#include "dic/build/lexicon/entry_layout.h"

#include <algorithm>

#include "dic/format/entry_header.h"
#include "util/unicode.h"

namespace varezuzad::build {
namespace {

bool same_list(const LexiconCollector& lexicon, ListRange a, ListRange b) {
  const auto first = lexicon.list(a);
  const auto second = lexicon.list(b);
  return std::equal(first.begin(), first.end(), second.begin(), second.end());
}

}  // namespace

ListSharing list_sharing(const LexiconCollector& lexicon, const RawEntry& entry) {
  return ListSharing{same_list(lexicon, entry.splits_b, entry.splits_c),
                     same_list(lexicon, entry.splits_a, entry.splits_b),
                     same_list(lexicon, entry.word_structure, entry.splits_a)};
}

uint64_t entry_size(const LexiconCollector& lexicon, const RawEntry& entry) {
  const ListSharing sharing = list_sharing(lexicon, entry);
  uint64_t elements = entry.splits_c.size + entry.synonym_groups.size;
  if (!sharing.b_same_as_c) elements += entry.splits_b.size;
  if (!sharing.a_same_as_b) elements += entry.splits_a.size;
  if (!sharing.structure_same_as_a) elements += entry.word_structure.size;
  const bool has_user_data = entry.user_data != TextPool::kEmpty;
  return dic::entry_size_for(elements, has_user_data,
                             has_user_data ? unicode::utf16_length(lexicon.text(entry.user_data)) : 0);
}

}  // namespace varezuzad::build
