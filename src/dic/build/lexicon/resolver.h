// Resolution of the references between lexicon entries.
//
// Every entry gets a word pointer from the sizes of the entries before it; then each
// reference (normalized form, dictionary form, split lists, word structure) is turned into
// the pointer of the word it names. A normalized form that names no word gets a synthesized
// entry after the lexicon's entries. A user dictionary's references may also name words of
// the system dictionary it extends, through `SystemLexiconIndex`. A reference that names no
// word fails at the file and line of its row. Stateless.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "dic/build/lexicon/entry_layout.h"
#include "dic/build/lexicon/lexicon_collector.h"
#include "util/error.h"

namespace varezuzad::build {

// The words of a system dictionary, as resolution of a user dictionary sees them. Word ids
// carry dictionary bits 0.
class SystemLexiconIndex {
 public:
  virtual ~SystemLexiconIndex() = default;
  // Number of entries; entry n (file order) is what numeric reference n names.
  virtual size_t entry_count() const = 0;
  virtual uint32_t word_id_at(size_t n) const = 0;
  // The first entry (file order) with this headword.
  virtual std::optional<uint32_t> find_headword(std::string_view headword) const = 0;
  // The first entry with this headword, POS id and reading form.
  virtual std::optional<uint32_t> find_word(std::string_view headword, uint16_t pos_id,
                                            std::string_view reading) const = 0;
  // The entry carrying this reference id, when its headword, POS id and reading match.
  virtual std::optional<uint32_t> find_reference(std::string_view reference_id, std::string_view headword,
                                                 uint16_t pos_id, std::string_view reading) const = 0;
  // The index-form length (UTF-8 bytes) of a word, nothing when the id names no entry.
  virtual std::optional<size_t> index_form_length(uint32_t word_id) const = 0;
};

struct Resolution {
  std::vector<ResolvedEntry> entries;   // lexicon entries in order, then synthesized ones
  std::vector<uint32_t> list_pointers;  // the word pointer of every item of the collector's refs
  uint64_t references = 0;              // references resolved to another entry

  std::span<const uint32_t> pointers(ListRange range) const { return {list_pointers.data() + range.begin, range.size}; }
};

// Word pointers of the raw entries: (offset / 8) | dictionary_bits, offsets from the first
// entry offset. Also returns, through `end_offset`, where the entries end.
Result<std::vector<uint32_t>> assign_pointers(const LexiconCollector& lexicon, uint32_t dictionary_bits,
                                              uint64_t& end_offset);

// `dictionary_bits` is 0 for a system dictionary and 1 << 28 for a user dictionary, which
// also passes the `system` it extends (nullptr otherwise).
Result<Resolution> resolve_entries(const LexiconCollector& lexicon, uint32_t dictionary_bits,
                                   const SystemLexiconIndex* system);

}  // namespace varezuzad::build
