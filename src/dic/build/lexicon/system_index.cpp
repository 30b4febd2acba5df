/*
 * Builds a lookup index over a loaded system dictionary so that a user dictionary's references can
 * be resolved against it. `build` walks every entry once in file order, reading only the POS id,
 * headword, reading form and index-form length. It records each pointer's position, groups
 * positions by headword, and inverts the pointer-to-reference-id map. The lookups then answer by
 * hash lookup plus a scan of one headword's positions.
 */
#include "dic/build/lexicon/system_index.h"

namespace varezuzad::build {

Result<std::unique_ptr<SystemIndex>> SystemIndex::build(const SystemDictionary& system) {
  auto index = std::unique_ptr<SystemIndex>(new SystemIndex());
  // Without a lexicon the index is empty, and every lookup finds nothing.
  if (system.lexicon == nullptr) return index;
  const dic::Lexicon& lexicon = *system.lexicon;
  auto walk = lexicon.iterate_entries();
  const dic::InfoSubset subset{dic::InfoSubset::kPosId | dic::InfoSubset::kSurface | dic::InfoSubset::kReadingForm |
                               dic::InfoSubset::kIndexFormLength};
  uint32_t pointer = 0;
  while (true) {
    // `next` writes the entry's pointer and returns false once the walk is done.
    VZ_ASSIGN_OR_RETURN(const bool more, walk.next(pointer));
    if (!more) break;
    VZ_ASSIGN_OR_RETURN(const dic::WordInfoData info, lexicon.read_word_info(pointer, subset));
    VZ_ASSIGN_OR_RETURN(std::string headword, dic::read_string(lexicon.strings(), info.headword));
    VZ_ASSIGN_OR_RETURN(std::string reading, dic::read_string(lexicon.strings(), info.reading_form));
    const auto position = static_cast<uint32_t>(index->entries_.size());
    index->entries_.push_back(pointer);
    // Positions are appended in file order, so the front of each list is the first entry with that
    // headword.
    index->headwords_[headword].push_back(position);
    index->position_of_.emplace(pointer, position);
    index->words_.push_back({pointer, info.pos_id, info.index_form_length, std::move(headword), std::move(reading)});
  }
  for (const auto& [word_pointer, reference_id] : system.reference_ids) {
    // Reversed into reference id to pointer. The pointer is turned back into a word only at
    // lookup.
    index->references_.insert_or_assign(reference_id, word_pointer);
  }
  return index;
}

std::optional<uint32_t> SystemIndex::find_headword(std::string_view headword) const {
  auto found = headwords_.find(headword);
  if (found == headwords_.end()) return std::nullopt;
  return words_[found->second.front()].word_id;
}

std::optional<uint32_t> SystemIndex::find_word(std::string_view headword, uint16_t pos_id,
                                               std::string_view reading) const {
  auto found = headwords_.find(headword);
  if (found == headwords_.end()) return std::nullopt;
  for (uint32_t position : found->second) {
    const Word& word = words_[position];
    if (word.pos_id == pos_id && word.reading == reading) return word.word_id;
  }
  return std::nullopt;
}

std::optional<uint32_t> SystemIndex::find_reference(std::string_view reference_id, std::string_view headword,
                                                    uint16_t pos_id, std::string_view reading) const {
  auto found = references_.find(reference_id);
  if (found == references_.end()) return std::nullopt;
  auto position = position_of_.find(found->second);
  // A reference whose pointer was not met in the walk names no word.
  if (position == position_of_.end()) return std::nullopt;
  const Word& word = words_[position->second];
  // The reference id alone is not enough: the headword, POS id and reading must all agree.
  if (word.headword != headword || word.pos_id != pos_id || word.reading != reading) return std::nullopt;
  return word.word_id;
}

std::optional<size_t> SystemIndex::index_form_length(uint32_t word_id) const {
  auto position = position_of_.find(word_id);
  if (position == position_of_.end()) return std::nullopt;
  return words_[position->second].index_form_length;
}

}  // namespace varezuzad::build
