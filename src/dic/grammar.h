// Grammar: everything in a dictionary that is not words — the table of parts of speech (POS)
// and the connection-cost matrix.
//
// POS part layout: i16 count, then count entries of six strings (u16 length in UTF-16 units,
// then the UTF-16LE units). The list index is the POS id. A user dictionary holds only the POS
// it adds and no matrix; its POS are appended to the system grammar when it joins a set.
//
// Thread-safety: written only while a dictionary is assembled (user POS appended, plugin edits
// of the matrix); afterwards shared read-only.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "dic/character_category.h"
#include "dic/connection_matrix.h"
#include "util/error.h"

namespace varezuzad::dic {

// Four POS levels and two conjugation fields, "*" for an unused field.
using PosEntry = std::array<std::string, 6>;

// Reads a POS part into owned strings. Errors: BinaryParseError for a missing count or length
// field, InvalidUtf16InBinary for units past the part or an unpaired surrogate,
// InvalidDictionaryGrammar for a negative count (never written; a corrupt part).
Result<std::vector<PosEntry>> parse_pos_table(std::span<const uint8_t> part);

class Grammar {
 public:
  Grammar() = default;
  Grammar(std::vector<PosEntry> pos_list, std::optional<ConnectionMatrix> matrix)
      : pos_list_(std::move(pos_list)), matrix_(std::move(matrix)) {}

  // `pos_id` must be below pos_count() (ids come from the dictionary or are checked).
  const PosEntry& pos(uint16_t pos_id) const { return pos_list_[pos_id]; }
  size_t pos_count() const { return pos_list_.size(); }
  const std::vector<PosEntry>& pos_list() const { return pos_list_; }
  // Appends entries that take the next POS ids.
  void append_pos(std::span<const PosEntry> entries) { pos_list_.insert(pos_list_.end(), entries.begin(), entries.end()); }

  // Present exactly when the dictionary had a ConnMatrix part.
  bool has_matrix() const { return matrix_.has_value(); }
  const ConnectionMatrix* matrix() const { return matrix_ ? &*matrix_ : nullptr; }
  ConnectionMatrix* mutable_matrix() { return matrix_ ? &*matrix_ : nullptr; }

  // Connection cost between a preceding word's right id and a following word's left id. The
  // grammar must have a matrix (the lexicon set refuses a system dictionary without one).
  int16_t connect_cost(uint16_t right_id, uint16_t left_id) const { return matrix_->connect_cost(right_id, left_id); }
  // Copy-on-write edit; false when the grammar has no matrix or the element is outside it.
  bool set_connect_cost(uint16_t right_id, uint16_t left_id, int16_t cost) {
    return matrix_ && matrix_->set_connect_cost(right_id, left_id, cost);
  }

  // The character categories: every code point {DEFAULT} until the assembly installs the table
  // read from the character definition file (before plugins are set up, so they see it).
  const CharacterCategory& character_categories() const { return character_categories_; }
  void set_character_categories(CharacterCategory categories) { character_categories_ = std::move(categories); }

 private:
  std::vector<PosEntry> pos_list_;
  std::optional<ConnectionMatrix> matrix_;
  CharacterCategory character_categories_;
};

}  // namespace varezuzad::dic
