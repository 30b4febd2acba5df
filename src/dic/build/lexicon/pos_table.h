// The parts of speech a lexicon defines or references: six texts per POS, the id being the
// position in the table. Lookup by the six texts is one hash and a short probe in a small
// table, or none when the texts are those of the previous lookup (a lexicon lists the words of
// one POS together); nothing is allocated unless a POS is added. Not thread-safe.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dic/build/build_error.h"

namespace varezuzad::build {

using PosTexts = std::array<std::string, 6>;
using PosViews = std::array<std::string_view, 6>;

class PosTable {
 public:
  // At most this many POS: ids 0..32766, so the count fits the POS part's signed 16-bit field.
  static constexpr size_t kMaxPos = 32767;

  // The id of these six texts, appended with the next id when unknown. Fails with
  // PosLimitExceeded (the texts joined by ",") when the table is full.
  CauseResult<uint16_t> get_or_add(const PosViews& texts);

  // Appends without checking for duplicates (the inherited table of a system dictionary); a
  // lookup finds the first of equal entries.
  void push_inherited(const PosTexts& texts);

  size_t size() const { return entries_.size(); }
  const PosTexts& operator[](size_t id) const { return entries_[id]; }

 private:
  static uint64_t hash_of(const PosViews& texts);
  std::optional<uint16_t> find(const PosViews& texts, uint64_t hash) const;
  // Adds `texts` with the next id, indexed unless an equal entry is.
  uint16_t append(const PosViews& texts, uint64_t hash);

  std::vector<PosTexts> entries_;
  std::vector<uint64_t> hashes_;  // by id
  std::vector<uint32_t> slots_;   // id + 1, or 0 for a free slot
  size_t last_found_ = SIZE_MAX;  // what get_or_add returned last
};

}  // namespace varezuzad::build
