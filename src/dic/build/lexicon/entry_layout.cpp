#include "dic/build/lexicon/entry_layout.h"

#include "dic/format/entry_header.h"
#include "util/unicode.h"

namespace varezuzad::build {
namespace {

const std::string kEmpty;

}  // namespace

ListSharing list_sharing(const RawEntry& entry) {
  return ListSharing{entry.splits_b == entry.splits_c, entry.splits_a == entry.splits_b,
                     entry.word_structure == entry.splits_a};
}

uint64_t entry_size(const RawEntry& entry) {
  const ListSharing sharing = list_sharing(entry);
  uint64_t elements = entry.splits_c.size() + entry.synonym_groups.size();
  if (!sharing.b_same_as_c) elements += entry.splits_b.size();
  if (!sharing.a_same_as_b) elements += entry.splits_a.size();
  if (!sharing.structure_same_as_a) elements += entry.word_structure.size();
  const bool has_user_data = !entry.user_data.empty();
  return dic::entry_size_for(elements, has_user_data, has_user_data ? unicode::utf16_length(entry.user_data) : 0);
}

const std::string& EntryView::index_form() const { return synthesized() ? kEmpty : raw.index_form; }

const std::string& EntryView::headword() const {
  return synthesized() ? *resolved.synthesized_headword : raw.effective_headword();
}

}  // namespace varezuzad::build
