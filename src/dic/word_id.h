// WordId: a 32-bit word id of a dictionary set. Bits 28-31 name the dictionary (0 system,
// 1-14 user dictionaries in the order they were added, 15 out-of-vocabulary words), bits 0-27
// the word pointer (entry byte offset / 8). An out-of-vocabulary id is 0xF0000000 | POS id.
//
// Thread-safety: a plain value.
#pragma once

#include <cstdint>
#include <optional>

namespace varezuzad::dic {

class WordId {
 public:
  static constexpr uint32_t kMaxWordPointer = 0x0FFFFFFF;
  static constexpr uint32_t kOovDictionaryId = 15;
  static constexpr uint32_t kMaxUserDictionaryId = 14;

  constexpr WordId() = default;
  constexpr explicit WordId(uint32_t raw) : raw_(raw) {}
  // Unchecked packing; `dictionary_id` must fit 4 bits and `word_pointer` 28 bits.
  static constexpr WordId make(uint32_t dictionary_id, uint32_t word_pointer) {
    return WordId((dictionary_id << 28) | (word_pointer & kMaxWordPointer));
  }
  // Checked packing: nullopt when either number does not fit its bits.
  static constexpr std::optional<WordId> checked(uint32_t dictionary_id, uint32_t word_pointer) {
    if (dictionary_id > kOovDictionaryId || word_pointer > kMaxWordPointer) return std::nullopt;
    return make(dictionary_id, word_pointer);
  }
  static constexpr WordId oov(uint16_t pos_id) { return WordId(0xF0000000u | pos_id); }

  constexpr uint32_t raw() const { return raw_; }
  constexpr uint32_t dictionary_id() const { return raw_ >> 28; }
  constexpr uint32_t word_pointer() const { return raw_ & kMaxWordPointer; }
  constexpr bool is_oov() const { return raw_ >= 0xF0000000u; }
  constexpr bool is_system() const { return dictionary_id() == 0; }

  friend constexpr bool operator==(WordId, WordId) = default;

 private:
  uint32_t raw_ = 0;
};

}  // namespace varezuzad::dic
