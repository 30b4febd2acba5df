// StringsCache: the four spelled forms of one word — headword, reading form, normalized form
// and dictionary form — each resolved from the dictionary at most once, on first access.
//
// Resolution reads the Strings part of the dictionary named by the word id. A normalized or
// dictionary form that is the word itself is its headword (no second entry read); otherwise the
// referenced word's entry is read and its headword decoded. Failures mean a corrupt dictionary
// and carry the messages "Headword must exist for non-OOV word IDs", "Reading form must exist
// ...", "WordInfo must exist ...", "Normalized form must exist ...", "Dictionary form must
// exist ..." (WordInfo errors).
//
// Thread-safety: belongs to one morpheme and is filled by the thread that owns it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "dic/lexicon_set.h"
#include "dic/word_id.h"
#include "dic/word_info/word_info.h"
#include "util/error.h"

namespace varezuzad::dic {

class StringsCache {
 public:
  StringsCache() = default;
  // All four filled at creation: for words that do not come from a dictionary.
  static StringsCache filled(std::string headword, std::string reading_form, std::string normalized_form,
                             std::string dictionary_form);

  // `info` is the word's absolute entry data (LexiconSet::word_info). A field the form needs
  // (the headword pointer, the reading pointer, the form word ids) that `info.subset` left out
  // is read again from the word's entry. The views stay valid as long as the cache lives and is
  // not cleared.
  Result<std::string_view> headword(const LexiconSet& set, WordId word_id, const WordInfoData& info);
  Result<std::string_view> reading_form(const LexiconSet& set, WordId word_id, const WordInfoData& info);
  Result<std::string_view> normalized_form(const LexiconSet& set, WordId word_id, const WordInfoData& info);
  Result<std::string_view> dictionary_form(const LexiconSet& set, WordId word_id, const WordInfoData& info);

  // Whether the normalized form is already resolved (or was filled at creation).
  bool has_normalized_form() const { return normalized_form_.has_value(); }

  // Forgets every resolved form (the cache is reused for another word).
  void clear();

 private:
  Result<std::string_view> form(const LexiconSet& set, WordId word_id, const WordInfoData& info, uint32_t form_id,
                                WordInfoErrorKind missing, std::optional<std::string>& slot);

  std::optional<std::string> headword_;
  std::optional<std::string> reading_form_;
  std::optional<std::string> normalized_form_;
  std::optional<std::string> dictionary_form_;
};

}  // namespace varezuzad::dic
