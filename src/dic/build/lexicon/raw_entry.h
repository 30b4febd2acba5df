// One lexicon row as read, before references are resolved.
//
// An EntryRef names another word (or the entry itself) in one of the forms a lexicon may
// use; resolution turns it into a word pointer. Plain values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace varezuzad::build {

class PosTable;

enum class SplitMode : uint8_t { A, B, C };

struct EntryRef {
  enum class Kind : uint8_t {
    Own,           // the entry itself
    EntryIndex,    // the n-th entry in reading order; bit 28 = the user dictionary's own entries
    HeadwordText,  // the first entry with this headword (normalized forms only)
    EntrySpec,     // headword + POS id + reading (+ reference id)
  };
  Kind kind = Kind::Own;
  uint32_t index = 0;                       // EntryIndex
  std::string headword;                     // HeadwordText, EntrySpec
  uint16_t pos_id = 0;                      // EntrySpec
  std::string reading;                      // EntrySpec
  std::optional<std::string> reference_id;  // EntrySpec

  static EntryRef own() { return EntryRef{}; }
  static EntryRef entry_index(uint32_t value) {
    EntryRef r;
    r.kind = Kind::EntryIndex;
    r.index = value;
    return r;
  }
  static EntryRef headword_text(std::string text) {
    EntryRef r;
    r.kind = Kind::HeadwordText;
    r.headword = std::move(text);
    return r;
  }

  // The text used in error messages: "<self>", the number, the headword, or
  // "headword,pos1,...,pos6,reading[,reference id]".
  std::string display(const PosTable& pos_table) const;

  bool operator==(const EntryRef&) const = default;
};

using RefList = std::vector<EntryRef>;

struct RawEntry {
  std::string index_form;
  std::optional<std::string> headword;  // only when it differs from the index form
  int16_t left_id = 0;
  int16_t right_id = 0;
  int16_t cost = 0;
  uint16_t pos_id = 0;
  std::string reading_form;
  EntryRef normalized_form;
  EntryRef dictionary_form;
  SplitMode mode = SplitMode::C;
  RefList splits_a;
  RefList splits_b;
  RefList splits_c;
  RefList word_structure;
  std::vector<uint32_t> synonym_groups;
  std::string user_data;
  std::optional<std::string> reference_id;

  const std::string& effective_headword() const { return headword ? *headword : index_form; }
};

}  // namespace varezuzad::build
