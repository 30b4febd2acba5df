// The system dictionary a user dictionary is built against, and the index that resolution
// uses to find its words.
//
// `SystemDictionary` names the parts of a loaded system dictionary the user builder needs and
// keeps them alive through `owner`. `SystemIndex` reads every entry once (headword, POS id,
// reading form) into hash maps; lookups are then one hash lookup and a short scan. Immutable
// after building; safe to read from several threads.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dic/grammar.h"
#include "dic/lexicon/lexicon.h"
#include "dic/build/lexicon/resolver.h"
#include "util/error.h"

namespace varezuzad::build {

struct SystemDictionary {
  std::vector<dic::PosEntry> pos_list;  // the system dictionary's own parts of speech
  int16_t left_size = 32767;            // matrix sizes: bounds for the rows' connection ids
  int16_t right_size = 32767;
  std::string signature;
  const dic::Lexicon* lexicon = nullptr;
  std::unordered_map<uint32_t, std::string> reference_ids;  // word pointer -> reference id
  std::shared_ptr<const void> owner;                        // keeps `lexicon` alive
};

class SystemIndex : public SystemLexiconIndex {
 public:
  // Fails when an entry of the system dictionary cannot be read.
  static Result<std::unique_ptr<SystemIndex>> build(const SystemDictionary& system);

  size_t entry_count() const override { return entries_.size(); }
  uint32_t word_id_at(size_t n) const override { return entries_[n]; }
  std::optional<uint32_t> find_headword(std::string_view headword) const override;
  std::optional<uint32_t> find_word(std::string_view headword, uint16_t pos_id,
                                    std::string_view reading) const override;
  std::optional<uint32_t> find_reference(std::string_view reference_id, std::string_view headword,
                                         uint16_t pos_id, std::string_view reading) const override;
  std::optional<size_t> index_form_length(uint32_t word_id) const override;

 private:
  struct Word {
    uint32_t word_id;
    uint16_t pos_id;
    uint16_t index_form_length;
    std::string headword;
    std::string reading;
  };

  // Looks texts up by view, without making a string.
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  template <typename V>
  using TextMap = std::unordered_map<std::string, V, TextHash, std::equal_to<>>;

  std::vector<uint32_t> entries_;
  std::vector<Word> words_;  // by entry position
  TextMap<std::vector<uint32_t>> headwords_;  // headword -> positions
  TextMap<uint32_t> references_;              // reference id -> word pointer
  std::unordered_map<uint32_t, uint32_t> position_of_;               // word pointer -> position
};

}  // namespace varezuzad::build
