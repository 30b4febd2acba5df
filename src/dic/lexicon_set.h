// LexiconSet: the system dictionary and up to fourteen user dictionaries consulted together.
//
// The set numbers its lexicons (0 = system, then user dictionaries in the order appended),
// stamps that number into every word id, routes lookups and entry reads to the right file and
// turns the ids stored in a user dictionary into ids of the whole set: user POS ids are moved
// past the POS of everything added before, and word ids with non-zero dictionary bits become
// words of the dictionary that stored them.
//
// Thread-safety: filled on one thread while a dictionary is assembled; afterwards read-only
// and safe to use from any number of threads.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "dic/grammar.h"
#include "dic/lexicon/lexicon.h"
#include "dic/word_id.h"
#include "dic/word_info/word_info.h"
#include "util/error.h"

namespace varezuzad::dic {

// Nested kinds of ErrorKind::LexiconSetError (all displayed as "Lexicon error").
enum class LexiconSetErrorKind {
  TooManyDictionaries,   // a 16th dictionary
  TooLargeWordId,        // a word pointer that does not fit 28 bits
  TooLargeDictionaryId,  // a dictionary id that does not fit 4 bits
  InvalidStringPointer,  // a string pointer outside the Strings part
};

Error lexicon_set_error(LexiconSetErrorKind kind);

// Packs a word id from numbers, failing with TooLargeDictionaryId / TooLargeWordId.
Result<WordId> make_word_id(uint32_t dictionary_id, uint32_t word_pointer);

class LexiconSet {
 public:
  static constexpr size_t kMaxDictionaries = 15;

  // Starts a set with the system dictionary (dictionary 0). Fails with ConnectionMatrixMissing
  // when its grammar has no connection matrix. `num_system_pos` is taken from `grammar` now,
  // before anything appends a POS.
  static Result<LexiconSet> create(Lexicon system, const Grammar& grammar);

  // Adds a user dictionary with the next dictionary id; `pos_offset` is the length of the
  // combined POS list just before its `own_pos_count` POS are appended. Fails with
  // LexiconSetError(TooManyDictionaries) when 15 lexicons are present.
  Status append(Lexicon lexicon, size_t pos_offset, size_t own_pos_count);

  // Matches of input[start..] over every lexicon, the newest user dictionary first and the
  // system dictionary last; within a lexicon by increasing end, then group order.
  // Allocation-free.
  class Lookup {
   public:
    Result<bool> next(LexiconMatch& match);

   private:
    friend class LexiconSet;
    Lookup(const LexiconSet& set, std::span<const uint8_t> input, size_t start);

    const LexiconSet* set_;
    std::span<const uint8_t> input_;
    size_t start_;
    size_t next_lexicon_;  // lexicons left to start, counted down
    Lexicon::Lookup current_;
  };

  Lookup lookup(std::span<const uint8_t> input, size_t start) const { return Lookup(*this, input, start); }

  // Left id, right id and cost. InvalidWordId for an unknown dictionary or a pointer beyond
  // that lexicon's entries.
  Result<WordParam> word_params(WordId word_id) const;
  // Unchecked parameters for ids produced by lookup() (which checks them).
  WordParam word_params_unchecked(WordId word_id) const {
    return lexicons_[word_id.dictionary_id()].word_params(word_id.word_pointer());
  }

  // The entry in absolute terms. InvalidWordId for an unknown dictionary (including OOV ids).
  Result<WordInfoData> word_info(WordId word_id, InfoSubset subset) const;
  // The same into `out`, reusing its storage; `out` is unspecified after a failure.
  Status word_info_into(WordId word_id, InfoSubset subset, WordInfoData& out) const;

  // The Strings part of a dictionary; LexiconSetError(TooLargeDictionaryId) for an unknown
  // dictionary id.
  Result<std::span<const uint8_t>> strings_of(uint32_t dictionary_id) const;

  // Word ids of all indexed entries: dictionaries in id order, each in file order.
  class EntryIterator {
   public:
    Result<bool> next(WordId& word_id);

   private:
    friend class LexiconSet;
    explicit EntryIterator(const LexiconSet& set);
    const LexiconSet* set_;
    size_t lexicon_ = 0;
    EntryWalk walk_;
  };
  EntryIterator iterate_entries() const { return EntryIterator(*this); }

  size_t size() const { return lexicons_.size(); }
  const Lexicon& lexicon(size_t dictionary_id) const { return lexicons_[dictionary_id]; }
  size_t num_system_pos() const { return num_system_pos_; }
  size_t pos_offset(size_t dictionary_id) const { return pos_offsets_[dictionary_id]; }

 private:
  LexiconSet() = default;

  std::vector<Lexicon> lexicons_;
  std::vector<size_t> pos_offsets_;
  // Per dictionary, the first absolute POS id its entries cannot name: an entry beyond it comes
  // from a corrupt file and is refused rather than used to index the POS table.
  std::vector<size_t> pos_limits_;
  size_t num_system_pos_ = 0;
};

}  // namespace varezuzad::dic
