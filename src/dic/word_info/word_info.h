// Word entries of the Entries part (layout in dic/format/entry_header.h): decoding one entry
// into `WordInfoData`, and the walk over entries that validates them at load and enumerates
// them.
//
// Thread-safety: functions over read-only bytes; decoding allocates per call.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "dic/format/entry_header.h"
#include "dic/format/string_ptr.h"
#include "dic/word_info/info_subset.h"
#include "util/error.h"

namespace varezuzad::dic {

// Nested kinds of ErrorKind::WordInfo. The error's text is the kind's message (displayed
// alone); for the walk kinds number() is the byte offset.
enum class WordInfoErrorKind {
  EntryIdNotAligned,      // "word info entry id at byte offset {} is not aligned"
  FailedToLoadEntrySize,  // "failed to load word info entry size at byte offset {}"
  EntryIdTooLarge,        // "word info entry id at byte offset {} is too large"
  MissingHeadword,        // "Headword must exist for non-OOV word IDs"
  MissingReadingForm,     // "Reading form must exist for non-OOV word IDs"
  MissingWordInfo,        // "WordInfo must exist for non-OOV word IDs"
  MissingNormalizedForm,  // "Normalized form must exist for non-OOV word IDs"
  MissingDictionaryForm,  // "Dictionary form must exist for non-OOV word IDs"
};

Error word_info_error(WordInfoErrorKind kind, uint64_t offset = 0);

struct WordInfoData {
  InfoSubset subset{0};  // the widened subset that was decoded
  uint16_t pos_id = 0;
  StringPtr headword;
  StringPtr reading_form;
  uint32_t normalized_form_word_id = 0;
  uint32_t dictionary_form_word_id = 0;
  uint16_t index_form_length = 0;
  std::vector<uint32_t> splits_c;
  std::vector<uint32_t> splits_b;
  std::vector<uint32_t> splits_a;
  std::vector<uint32_t> word_structure;
  std::vector<uint32_t> synonym_group_ids;
  std::string user_data;
};

// Decodes the entry at `word_pointer` (byte offset word_pointer * 8) for the widened `subset`.
// Errors: InvalidDataFormat "invalid word info entry id: {p}" (line 0) for a pointer beyond
// the part, BinaryParseError for a truncated entry, InvalidUtf16InBinary for bad user data.
Result<WordInfoData> read_word_info(std::span<const uint8_t> entries, uint32_t word_pointer, InfoSubset subset);
// The same, decoding into `out` (reset first) so that callers fill their own storage without
// moving the lists around. `out` is unspecified after a failure.
Status read_word_info_into(std::span<const uint8_t> entries, uint32_t word_pointer, InfoSubset subset,
                           WordInfoData& out);

// Walks the first `count` entries from the first entry, checking each entry's offset and size.
// Yields word pointers in file order; the first problem is a WordInfo error.
class EntryWalk {
 public:
  EntryWalk(std::span<const uint8_t> entries, uint32_t count) : entries_(entries), left_(count) {}

  // Sets `word_pointer` to the next entry's pointer and returns true; false after `count`
  // entries.
  Result<bool> next(uint32_t& word_pointer);

 private:
  std::span<const uint8_t> entries_;
  uint64_t offset_ = kFirstEntryOffset;
  uint32_t left_;
};

// The load-time validation: the whole walk over `count` entries, returning its first error.
Status validate_entries(std::span<const uint8_t> entries, uint32_t count);

// The byte size of the entry at `offset`, checked as the walk does.
Result<uint64_t> entry_size(std::span<const uint8_t> entries, uint64_t offset);

}  // namespace varezuzad::dic
