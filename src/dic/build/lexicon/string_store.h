// Placement of a dictionary's texts (headwords and reading forms) in the Strings part.
//
// Each distinct text is stored once as UTF-16; a text found inside an already placed text
// shares its units when the pointer encoding allows it. Texts of 20 or more units must
// start at an offset aligned to a power of two that grows with their length
// (dic::string_alignment); the gaps that alignment leaves are reused by later texts. Not
// thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "dic/build/build_error.h"
#include "dic/format/string_ptr.h"

namespace varezuzad::build {

class StringStore {
 public:
  // Places every text of `needed` (UTF-8, valid), which the store keeps. Fails with
  // InvalidStringPointer for a text longer than 4114 units.
  CauseResult<void> layout(std::unordered_set<std::string> needed);

  // Where a laid-out text lives (offset and length in units); nullptr when it was never laid
  // out.
  const dic::StringPtr* placement(std::string_view text) const;

  const std::u16string& units() const { return units_; }

 private:
  struct Slot {
    bool placed = false;
    dic::StringPtr placement;
  };
  std::unordered_set<std::string> texts_;
  std::u16string units_;
  // Every needed text (views into texts_) and, once placed, where it lives.
  std::unordered_map<std::string_view, Slot> slots_;
};

}  // namespace varezuzad::build
