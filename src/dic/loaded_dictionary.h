// LoadedDictionary: one dictionary file read and checked — its description (header), grammar
// and lexicon — and the loaders for system and user dictionaries.
//
// Loading parses the header, the grammar (ConnMatrix when present, then POS) and the lexicon
// (TrieIndex, WordPointers, Entries with one validation pass over the indexed entries, Strings).
// Nothing large is copied when the parts are aligned: the views borrow the file, which the
// dictionary keeps alive. A failed load keeps nothing.
//
// Thread-safety: immutable after loading apart from the copy-on-write views, which are written
// only while a dictionary set is assembled.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>

#include "dic/format/description.h"
#include "dic/dictionary_file.h"
#include "dic/grammar.h"
#include "dic/lexicon/lexicon.h"
#include "util/error.h"

namespace varezuzad::dic {

struct LoadedDictionary {
  std::shared_ptr<const DictionaryFile> file;  // null when loaded from caller-owned bytes
  Description description;
  Grammar grammar;
  Lexicon lexicon;
};

// Loads any dictionary (no kind check) and keeps `file` alive.
Result<LoadedDictionary> load_dictionary(std::shared_ptr<const DictionaryFile> file);
// Loads from bytes the caller keeps alive for the dictionary's whole lifetime.
Result<LoadedDictionary> load_dictionary(std::span<const uint8_t> bytes);

// load_dictionary, then InvalidHeader(InvalidSystemDictVersion) when the header has a reference
// (it is a user dictionary).
Result<LoadedDictionary> load_system_dictionary(std::shared_ptr<const DictionaryFile> file);
// load_dictionary, then InvalidHeader(InvalidUserDictVersion) when the header has no reference.
Result<LoadedDictionary> load_user_dictionary(std::shared_ptr<const DictionaryFile> file);

// The ReferenceIdTable part: word pointer -> reference id (a later record for the same pointer
// replaces an earlier one); empty when the part is absent.
Result<std::unordered_map<uint32_t, std::string>> load_reference_id_table(std::span<const uint8_t> bytes,
                                                                          const Description& description);

}  // namespace varezuzad::dic
