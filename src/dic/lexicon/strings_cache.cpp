/*
 * Resolves and memoizes a word's four spelled forms. Each accessor fills its optional slot at most
 * once. When the caller's entry subset lacks the needed pointer or form id, the entry is read
 * again with just that field. Normalized and dictionary forms go through form(), which reuses the
 * headword when the form id is the word itself and otherwise decodes the referenced word's
 * headword. Every failure becomes a WordInfo error for the missing form.
 */
#include "dic/lexicon/strings_cache.h"

#include "dic/format/string_ptr.h"

namespace varezuzad::dic {
namespace {

// The string `ptr` names in dictionary `dictionary_id`, or the WordInfo error `missing`.
Result<std::string> read_form(const LexiconSet& set, uint32_t dictionary_id, StringPtr ptr, WordInfoErrorKind missing) {
  // An unknown dictionary id and an unreadable string both map to the same `missing` kind, so a
  // caller sees one error per form.
  auto strings = set.strings_of(dictionary_id);
  if (!strings) return fail(word_info_error(missing));
  auto text = read_string(*strings, ptr);
  if (!text) return fail(word_info_error(missing));
  return std::move(*text);
}

// The word's own entry read again for `field`: an analysis subset may leave out the string
// pointers and form ids that `info` would otherwise hold.
Result<WordInfoData> own_entry(const LexiconSet& set, WordId word_id, uint32_t field) {
  // Any read failure is reported as MissingWordInfo, and the underlying error is dropped.
  auto info = set.word_info(word_id, InfoSubset{field});
  if (!info) return fail(word_info_error(WordInfoErrorKind::MissingWordInfo));
  return std::move(*info);
}

}  // namespace

StringsCache StringsCache::filled(std::string headword, std::string reading_form, std::string normalized_form,
                                  std::string dictionary_form) {
  StringsCache cache;
  cache.headword_ = std::move(headword);
  cache.reading_form_ = std::move(reading_form);
  cache.normalized_form_ = std::move(normalized_form);
  cache.dictionary_form_ = std::move(dictionary_form);
  return cache;
}

// Resetting all four makes the next accessor calls read from the dictionary again.
void StringsCache::clear() {
  headword_.reset();
  reading_form_.reset();
  normalized_form_.reset();
  dictionary_form_.reset();
}

Result<std::string_view> StringsCache::headword(const LexiconSet& set, WordId word_id, const WordInfoData& info) {
  if (!headword_) {
    StringPtr ptr = info.headword;
    // When the subset already holds the surface, info.headword is used and no second entry read
    // happens.
    if (!info.subset.has(InfoSubset::kSurface)) {
      VZ_ASSIGN_OR_RETURN(const WordInfoData own, own_entry(set, word_id, InfoSubset::kSurface));
      ptr = own.headword;
    }
    VZ_ASSIGN_OR_RETURN(headword_, read_form(set, word_id.dictionary_id(), ptr, WordInfoErrorKind::MissingHeadword));
  }
  return std::string_view(*headword_);
}

Result<std::string_view> StringsCache::reading_form(const LexiconSet& set, WordId word_id, const WordInfoData& info) {
  if (!reading_form_) {
    StringPtr ptr = info.reading_form;
    if (!info.subset.has(InfoSubset::kReadingForm)) {
      VZ_ASSIGN_OR_RETURN(const WordInfoData own, own_entry(set, word_id, InfoSubset::kReadingForm));
      ptr = own.reading_form;
    }
    VZ_ASSIGN_OR_RETURN(reading_form_, read_form(set, word_id.dictionary_id(), ptr, WordInfoErrorKind::MissingReadingForm));
  }
  return std::string_view(*reading_form_);
}

Result<std::string_view> StringsCache::normalized_form(const LexiconSet& set, WordId word_id, const WordInfoData& info) {
  // A cached form returns before any form-id lookup, so it costs no entry read.
  if (normalized_form_) return std::string_view(*normalized_form_);
  uint32_t form_id = info.normalized_form_word_id;
  if (!info.subset.has(InfoSubset::kNormalizedForm)) {
    VZ_ASSIGN_OR_RETURN(const WordInfoData own, own_entry(set, word_id, InfoSubset::kNormalizedForm));
    form_id = own.normalized_form_word_id;
  }
  return form(set, word_id, info, form_id, WordInfoErrorKind::MissingNormalizedForm,
              normalized_form_);
}

Result<std::string_view> StringsCache::dictionary_form(const LexiconSet& set, WordId word_id, const WordInfoData& info) {
  if (dictionary_form_) return std::string_view(*dictionary_form_);
  uint32_t form_id = info.dictionary_form_word_id;
  if (!info.subset.has(InfoSubset::kDictionaryForm)) {
    VZ_ASSIGN_OR_RETURN(const WordInfoData own, own_entry(set, word_id, InfoSubset::kDictionaryForm));
    form_id = own.dictionary_form_word_id;
  }
  return form(set, word_id, info, form_id, WordInfoErrorKind::MissingDictionaryForm,
              dictionary_form_);
}

Result<std::string_view> StringsCache::form(const LexiconSet& set, WordId word_id, const WordInfoData& info,
                                            uint32_t form_id, WordInfoErrorKind missing,
                                            std::optional<std::string>& slot) {
  if (slot) return std::string_view(*slot);
  // `info` holds absolute ids, so a form id equal to the word's own raw id means the word is its
  // own form: word 0x10000003 naming 0x10000003 takes its own headword.
  if (form_id == word_id.raw()) {
    VZ_ASSIGN_OR_RETURN(const std::string_view own, headword(set, word_id, info));
    slot = std::string(own);
    return std::string_view(*slot);
  }
  const WordId other(form_id);
  // Only the surface field of the referenced entry is decoded, since only its headword is needed.
  auto other_info = set.word_info(other, InfoSubset{InfoSubset::kSurface});
  if (!other_info) return fail(word_info_error(WordInfoErrorKind::MissingWordInfo));
  // The string comes from the referenced word's dictionary, which may differ from the dictionary
  // of word_id.
  VZ_ASSIGN_OR_RETURN(slot, read_form(set, other.dictionary_id(), other_info->headword, missing));
  return std::string_view(*slot);
}

}  // namespace varezuzad::dic
