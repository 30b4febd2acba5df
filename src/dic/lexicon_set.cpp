/*
 * Joins a system lexicon and user lexicons into one set, with dictionary ids 0, 1, 2 and so on.
 * create runs first and puts the system lexicon at id 0. append gives each later lexicon the next
 * id and records its POS offset and limit. Lookups visit lexicons from the last appended down to
 * the system. Entry reads rewrite user-relative POS ids and word ids into absolute ones.
 */
#include "dic/lexicon_set.h"

namespace varezuzad::dic {
namespace {

// Turns an id stored in dictionary `dictionary_id` into an id of the set: dictionary bits 0
// name a system word, any other value a word of that dictionary itself.
uint32_t absolute(uint32_t stored, uint32_t dictionary_id) {
  // Example: stored 0x10000007 read in dictionary 3 becomes 0x30000007, while stored 0x00000007
  // stays a system id.
  if (stored < 0x10000000u) return stored;
  return (stored & WordId::kMaxWordPointer) | (dictionary_id << 28);
}

void make_absolute(std::vector<uint32_t>& ids, uint32_t dictionary_id) {
  for (uint32_t& id : ids) id = absolute(id, dictionary_id);
}

}  // namespace

Error lexicon_set_error(LexiconSetErrorKind kind) {
  const char* text = "";
  switch (kind) {
    case LexiconSetErrorKind::TooManyDictionaries: text = "too many dictionaries"; break;
    case LexiconSetErrorKind::TooLargeWordId: text = "word id is too large"; break;
    case LexiconSetErrorKind::TooLargeDictionaryId: text = "dictionary id is too large"; break;
    case LexiconSetErrorKind::InvalidStringPointer: text = "invalid string pointer"; break;
  }
  return Error::nested(ErrorKind::LexiconSetError, static_cast<int>(kind), text);
}

Result<WordId> make_word_id(uint32_t dictionary_id, uint32_t word_pointer) {
  // kOovDictionaryId itself is accepted, so OOV word ids can be made here.
  if (dictionary_id > WordId::kOovDictionaryId) return fail(lexicon_set_error(LexiconSetErrorKind::TooLargeDictionaryId));
  if (word_pointer > WordId::kMaxWordPointer) return fail(lexicon_set_error(LexiconSetErrorKind::TooLargeWordId));
  return WordId::make(dictionary_id, word_pointer);
}

Result<LexiconSet> LexiconSet::create(Lexicon system, const Grammar& grammar) {
  if (!grammar.has_matrix()) return fail(Error::simple(ErrorKind::ConnectionMatrixMissing));
  LexiconSet set;
  system.set_dictionary_id(0);
  set.lexicons_.push_back(std::move(system));
  // The three vectors are indexed by dictionary id and grow together; pos_limits_ bounds the POS
  // ids valid for each dictionary.
  set.pos_offsets_.push_back(0);
  set.num_system_pos_ = grammar.pos_count();
  set.pos_limits_.push_back(set.num_system_pos_);
  return set;
}

Status LexiconSet::append(Lexicon lexicon, size_t pos_offset, size_t own_pos_count) {
  if (lexicons_.size() >= kMaxDictionaries) return fail(lexicon_set_error(LexiconSetErrorKind::TooManyDictionaries));
  lexicon.set_dictionary_id(static_cast<uint32_t>(lexicons_.size()));
  lexicons_.push_back(std::move(lexicon));
  pos_offsets_.push_back(pos_offset);
  // Example: offset 50 with 4 own POS makes ids 50 to 53 valid for this dictionary.
  pos_limits_.push_back(pos_offset + own_pos_count);
  return {};
}

LexiconSet::Lookup::Lookup(const LexiconSet& set, std::span<const uint8_t> input, size_t start)
    : set_(&set),
      input_(input),
      start_(start),
      next_lexicon_(set.lexicons_.size() - 1),
      current_(set.lexicons_.back().prefix_lookup(input, start)) {}

Result<bool> LexiconSet::Lookup::next(LexiconMatch& match) {
  while (true) {
    VZ_ASSIGN_OR_RETURN(const bool found, current_.next(match));
    if (found) return true;
    // next_lexicon_ is the index of the lexicon current_ walks, so 0 means the system lexicon is
    // exhausted.
    if (next_lexicon_ == 0) return false;
    --next_lexicon_;
    current_ = set_->lexicons_[next_lexicon_].prefix_lookup(input_, start_);
  }
}

Result<WordParam> LexiconSet::word_params(WordId word_id) const {
  const uint32_t d = word_id.dictionary_id();
  // The pointer is checked here because the lexicon's word_params indexes without a bound.
  if (d >= lexicons_.size() || !lexicons_[d].contains(word_id.word_pointer())) {
    return fail(Error::invalid_word_id_of(word_id.raw()));
  }
  return lexicons_[d].word_params(word_id.word_pointer());
}

Result<WordInfoData> LexiconSet::word_info(WordId word_id, InfoSubset subset) const {
  WordInfoData info;
  VZ_RETURN_IF_ERROR(word_info_into(word_id, subset, info));
  return info;
}

Status LexiconSet::word_info_into(WordId word_id, InfoSubset subset, WordInfoData& info) const {
  const uint32_t d = word_id.dictionary_id();
  if (d >= lexicons_.size()) return fail(Error::invalid_word_id_of(word_id.raw()));
  VZ_RETURN_IF_ERROR(read_word_info_into(lexicons_[d].entries(), word_id.word_pointer(), subset, info));
  const InfoSubset& want = info.subset;
  // User POS ids below num_system_pos_ name system POS; higher ones are the file's own and are
  // shifted: with 100 system POS and offset 120, stored 102 becomes 122.
  if (d != 0 && want.has(InfoSubset::kPosId) && info.pos_id >= num_system_pos_) {
    info.pos_id = static_cast<uint16_t>(info.pos_id + pos_offsets_[d] - num_system_pos_);
  }
  // This also rejects a system entry whose POS id lies past the system table.
  if (want.has(InfoSubset::kPosId) && info.pos_id >= pos_limits_[d]) [[unlikely]] {
    return fail(Error::with_text(ErrorKind::InvalidPartOfSpeech, std::to_string(info.pos_id)));
  }
  // System ids are already absolute, so only user dictionaries need the word-id rewriting below.
  if (d == 0) return {};

  if (want.has(InfoSubset::kNormalizedForm)) info.normalized_form_word_id = absolute(info.normalized_form_word_id, d);
  if (want.has(InfoSubset::kDictionaryForm)) info.dictionary_form_word_id = absolute(info.dictionary_form_word_id, d);
  // Lists are only decoded when asked for, so converting empty ones is free.
  make_absolute(info.splits_c, d);
  make_absolute(info.splits_b, d);
  make_absolute(info.splits_a, d);
  make_absolute(info.word_structure, d);
  return {};
}

Result<std::span<const uint8_t>> LexiconSet::strings_of(uint32_t dictionary_id) const {
  if (dictionary_id >= lexicons_.size()) return fail(lexicon_set_error(LexiconSetErrorKind::TooLargeDictionaryId));
  return lexicons_[dictionary_id].strings();
}

LexiconSet::EntryIterator::EntryIterator(const LexiconSet& set)
    : set_(&set), walk_(set.lexicons_.front().iterate_entries()) {}

Result<bool> LexiconSet::EntryIterator::next(WordId& word_id) {
  while (true) {
    uint32_t pointer = 0;
    VZ_ASSIGN_OR_RETURN(const bool found, walk_.next(pointer));
    if (found) {
      // lexicon_ is the index of the lexicon walk_ reads, so it serves as the dictionary id.
      word_id = WordId::make(static_cast<uint32_t>(lexicon_), pointer);
      return true;
    }
    // Moves to the next lexicon in set order and stops once the last one is exhausted.
    if (lexicon_ + 1 >= set_->lexicons_.size()) return false;
    ++lexicon_;
    walk_ = set_->lexicons_[lexicon_].iterate_entries();
  }
}

}  // namespace varezuzad::dic
