// InfoSubset: the set of word-entry fields a caller wants decoded (12 bits; 0xfff = all).
//
// Analysis asks only for what it needs so that the long lists are skipped by size. Before
// decoding the set is widened: a normalized or dictionary form may point at the word itself,
// whose headword then serves, and splitting needs the index-form length.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace varezuzad::dic {

struct InfoSubset {
  static constexpr uint32_t kPosId = 0x001;            // "pos", "pos_id"
  static constexpr uint32_t kSurface = 0x002;          // "surface": headword pointer
  static constexpr uint32_t kReadingForm = 0x004;      // "reading_form"
  static constexpr uint32_t kNormalizedForm = 0x008;   // "normalized_form"
  static constexpr uint32_t kDictionaryForm = 0x010;   // "dictionary_form"
  static constexpr uint32_t kIndexFormLength = 0x020;  // implied by the split lists
  static constexpr uint32_t kSplitC = 0x040;           // implied
  static constexpr uint32_t kSplitB = 0x080;           // "split_b"
  static constexpr uint32_t kSplitA = 0x100;           // "split_a"
  static constexpr uint32_t kWordStructure = 0x200;    // "word_structure"
  static constexpr uint32_t kSynonymGroupIds = 0x400;  // "synonym_group_ids"
  static constexpr uint32_t kUserData = 0x800;         // "user_data"
  static constexpr uint32_t kAll = 0xfff;

  uint32_t bits = kAll;

  constexpr bool has(uint32_t field) const { return (bits & field) != 0; }

  // The set actually decoded: forms add the headword, the split lists add the index-form length.
  constexpr InfoSubset widened() const {
    uint32_t b = bits & kAll;
    if (b & (kNormalizedForm | kDictionaryForm)) b |= kSurface;
    if (b & (kSplitC | kSplitB | kSplitA)) b |= kIndexFormLength;
    return InfoSubset{b};
  }

  // The bit of a field name accepted from Python ("pos", "surface", ...), nullopt if unknown.
  static constexpr std::optional<uint32_t> field_bit(std::string_view name) {
    if (name == "pos" || name == "pos_id") return kPosId;
    if (name == "surface") return kSurface;
    if (name == "reading_form") return kReadingForm;
    if (name == "normalized_form") return kNormalizedForm;
    if (name == "dictionary_form") return kDictionaryForm;
    if (name == "split_b") return kSplitB;
    if (name == "split_a") return kSplitA;
    if (name == "word_structure") return kWordStructure;
    if (name == "synonym_group_ids") return kSynonymGroupIds;
    if (name == "user_data") return kUserData;
    return std::nullopt;
  }
};

}  // namespace varezuzad::dic
