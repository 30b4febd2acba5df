// Lexicon: the words of one dictionary file — its trie index, word-id table, entry parameters,
// entries and strings — answering common-prefix lookups and entry reads.
//
// A lexicon borrows the parts of its file and keeps the file alive. Lookups allocate nothing:
// `Lookup` (and the callback form `for_each_match`, for the analysis loop) walks the trie and
// decodes each key's group lazily, stamping the lexicon's
// dictionary id (bits 28-31) into the word ids it yields. Word pointers coming from the table
// are checked against the entries, so a corrupt table fails the lookup instead of pointing
// outside the part.
//
// Thread-safety: read-only after assembly; `set_cost` and `set_dictionary_id` run only while a
// dictionary set is being assembled.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "dic/dictionary_file.h"
#include "dic/lexicon/trie.h"
#include "dic/lexicon/word_id_table.h"
#include "dic/lexicon/word_params.h"
#include "dic/word_info/word_info.h"
#include "util/error.h"

namespace varezuzad::dic {

struct LexiconMatch {
  uint32_t word_id = 0;
  uint32_t end = 0;  // input byte offset just past the matched key
};

class Lexicon {
 public:
  Lexicon() = default;
  // `entries` is the whole Entries part; `num_total_entries` the count of entries with an index
  // form (validated and enumerated). `file` keeps the borrowed bytes alive (may be null when the
  // caller guarantees their lifetime).
  Lexicon(DoubleArrayTrie trie, WordIdTable word_ids, WordParams params, std::span<const uint8_t> entries,
          std::span<const uint8_t> strings, uint32_t num_total_entries, std::shared_ptr<const DictionaryFile> file)
      : trie_(std::move(trie)),
        word_ids_(word_ids),
        params_(std::move(params)),
        entries_(entries),
        strings_(strings),
        num_total_entries_(num_total_entries),
        file_(std::move(file)) {}

  // Common-prefix lookup over input[start..]: every word id of every key that is a prefix, by
  // increasing end, within one end in group order.
  class Lookup {
   public:
    // Sets `match` to the next word and returns true; false when no more words match.
    Result<bool> next(LexiconMatch& match);

   private:
    friend class Lexicon;
    Lookup(const Lexicon& lexicon, std::span<const uint8_t> input, size_t start)
        : lexicon_(&lexicon), walk_(lexicon.trie_.prefix_walk(input, start)) {}

    const Lexicon* lexicon_;
    DoubleArrayTrie::PrefixWalk walk_;
    WordIdTable::Group group_;
    uint32_t end_ = 0;
  };

  Lookup prefix_lookup(std::span<const uint8_t> input, size_t start) const { return Lookup(*this, input, start); }

  // The same matches as prefix_lookup, in the same order, handed to `on_match(word_id, end)`
  // (u32 each) from one loop that the caller inlines: no iterator state or Result per word.
  // Stops at the first group or word pointer that cannot be read, with the error Lookup gives.
  template <class OnMatch>
  Status for_each_match(std::span<const uint8_t> input, size_t start, OnMatch&& on_match) const {
    DoubleArrayTrie::PrefixWalk walk = trie_.prefix_walk(input, start);
    const uint32_t stamp = dictionary_id_ << 28;
    uint32_t value = 0;
    size_t end = 0;
    while (walk.next(value, end)) {
      WordIdTable::Group group;
      if (!word_ids_.try_group(value, group)) [[unlikely]] return fail(word_id_group_count_error());
      while (true) {
        uint32_t pointer = 0;
        const WordIdTable::Group::Step step = group.step(pointer);
        if (step == WordIdTable::Group::Step::kEnd) break;
        if (step == WordIdTable::Group::Step::kBad) [[unlikely]] return fail(word_id_group_delta_error());
        if (!contains(pointer)) [[unlikely]] return fail(Error::invalid_word_id(dictionary_id_, pointer));
        on_match(stamp | pointer, static_cast<uint32_t>(end));
      }
    }
    return {};
  }

  uint32_t dictionary_id() const { return dictionary_id_; }
  void set_dictionary_id(uint32_t id) { dictionary_id_ = id; }

  // True when `word_pointer` addresses an entry start inside the Entries part.
  bool contains(uint32_t word_pointer) const { return params_.contains(word_pointer); }
  // `word_pointer` must satisfy contains().
  WordParam word_params(uint32_t word_pointer) const { return params_.get(word_pointer); }
  void set_cost(uint32_t word_pointer, int16_t cost) { params_.set_cost(word_pointer, cost); }

  // Decodes an entry with ids still relative to this file (see LexiconSet::word_info).
  Result<WordInfoData> read_word_info(uint32_t word_pointer, InfoSubset subset) const {
    return dic::read_word_info(entries_, word_pointer, subset);
  }

  // Entries with an index form, in file order.
  EntryWalk iterate_entries() const { return EntryWalk(entries_, num_total_entries_); }

  const DoubleArrayTrie& trie() const { return trie_; }
  const WordIdTable& word_id_table() const { return word_ids_; }
  const WordParams& params() const { return params_; }
  std::span<const uint8_t> entries() const { return entries_; }
  std::span<const uint8_t> strings() const { return strings_; }
  uint32_t num_total_entries() const { return num_total_entries_; }

 private:
  DoubleArrayTrie trie_;
  WordIdTable word_ids_;
  WordParams params_;
  std::span<const uint8_t> entries_;
  std::span<const uint8_t> strings_;
  uint32_t num_total_entries_ = 0;
  uint32_t dictionary_id_ = 0;
  std::shared_ptr<const DictionaryFile> file_;
};

}  // namespace varezuzad::dic
