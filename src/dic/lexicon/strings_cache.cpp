#include "dic/lexicon/strings_cache.h"

#include "dic/lexicon/string_ptr.h"

namespace varezuzad::dic {
namespace {

// The string `ptr` names in dictionary `dictionary_id`, or the WordInfo error `missing`.
Result<std::string> read_form(const LexiconSet& set, uint32_t dictionary_id, StringPtr ptr, WordInfoErrorKind missing) {
  auto strings = set.strings_of(dictionary_id);
  if (!strings) return fail(word_info_error(missing));
  auto text = read_string(*strings, ptr);
  if (!text) return fail(word_info_error(missing));
  return std::move(*text);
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

void StringsCache::clear() {
  headword_.reset();
  reading_form_.reset();
  normalized_form_.reset();
  dictionary_form_.reset();
}

Result<std::string_view> StringsCache::headword(const LexiconSet& set, WordId word_id, const WordInfoData& info) {
  if (!headword_) {
    VZ_ASSIGN_OR_RETURN(headword_, read_form(set, word_id.dictionary_id(), info.headword, WordInfoErrorKind::MissingHeadword));
  }
  return std::string_view(*headword_);
}

Result<std::string_view> StringsCache::reading_form(const LexiconSet& set, WordId word_id, const WordInfoData& info) {
  if (!reading_form_) {
    VZ_ASSIGN_OR_RETURN(reading_form_,
                        read_form(set, word_id.dictionary_id(), info.reading_form, WordInfoErrorKind::MissingReadingForm));
  }
  return std::string_view(*reading_form_);
}

Result<std::string_view> StringsCache::normalized_form(const LexiconSet& set, WordId word_id, const WordInfoData& info) {
  return form(set, word_id, info, info.normalized_form_word_id, WordInfoErrorKind::MissingNormalizedForm,
              normalized_form_);
}

Result<std::string_view> StringsCache::dictionary_form(const LexiconSet& set, WordId word_id, const WordInfoData& info) {
  return form(set, word_id, info, info.dictionary_form_word_id, WordInfoErrorKind::MissingDictionaryForm,
              dictionary_form_);
}

Result<std::string_view> StringsCache::form(const LexiconSet& set, WordId word_id, const WordInfoData& info,
                                            uint32_t form_id, WordInfoErrorKind missing,
                                            std::optional<std::string>& slot) {
  if (slot) return std::string_view(*slot);
  if (form_id == word_id.raw()) {
    VZ_ASSIGN_OR_RETURN(const std::string_view own, headword(set, word_id, info));
    slot = std::string(own);
    return std::string_view(*slot);
  }
  const WordId other(form_id);
  auto other_info = set.word_info(other, InfoSubset{InfoSubset::kSurface});
  if (!other_info) return fail(word_info_error(WordInfoErrorKind::MissingWordInfo));
  VZ_ASSIGN_OR_RETURN(slot, read_form(set, other.dictionary_id(), other_info->headword, missing));
  return std::string_view(*slot);
}

}  // namespace varezuzad::dic
