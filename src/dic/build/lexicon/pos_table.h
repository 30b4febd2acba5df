// The parts of speech a lexicon defines or references: six texts per POS, the id being the
// position in the table. Lookup by the six texts is one hash lookup. Not thread-safe.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dic/build/build_error.h"

namespace varezuzad::build {

using PosTexts = std::array<std::string, 6>;

class PosTable {
 public:
  // At most this many POS: ids 0..32766, so the count fits the POS part's signed 16-bit field.
  static constexpr size_t kMaxPos = 32767;

  // The id of these six texts, appended with the next id when unknown. Fails with
  // PosLimitExceeded (the texts joined by ",") when the table is full.
  CauseResult<uint16_t> get_or_add(const PosTexts& texts);

  // Appends without checking for duplicates (the inherited table of a system dictionary).
  void push_inherited(const PosTexts& texts);

  size_t size() const { return entries_.size(); }
  const PosTexts& operator[](size_t id) const { return entries_[id]; }

 private:
  static std::string key_of(const PosTexts& texts);

  std::vector<PosTexts> entries_;
  std::unordered_map<std::string, uint16_t> ids_;
};

}  // namespace varezuzad::build
