// Placement of a dictionary's texts (headwords and reading forms) in the Strings part.
//
// Each distinct text is stored once as UTF-16; a text found inside an already placed text
// shares its units when the pointer encoding allows it. Texts of 20 or more units must
// start at an offset aligned to a power of two that grows with their length
// (dic::string_alignment); the gaps that alignment leaves are reused by later texts.
//
// Finding the needed texts inside a placed one looks at every substring that begins and ends
// on a character boundary, so that step is made cheap: substring hashes grow a character at
// a time (FNV-1a is byte-incremental), and a small Bloom filter answers "not needed" for
// almost all of them before the table of needed texts is probed. Not thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dic/build/build_error.h"
#include "dic/build/lexicon/text_pool.h"
#include "dic/format/string_ptr.h"

namespace varezuzad::build {

class StringStore {
 public:
  // Places every text of `needed` (ids of `texts`, each once; valid UTF-8). The empty text
  // is always placed, at offset 0. Fails with InvalidStringPointer for a text longer than
  // 4114 units.
  CauseResult<void> layout(const TextPool& texts, const std::vector<TextId>& needed);

  // Where a laid-out text lives (offset and length in units); nullptr when it was never laid
  // out.
  const dic::StringPtr* placement(TextId text) const {
    return text < placed_.size() && placed_[text] ? &placements_[text] : nullptr;
  }

  const std::u16string& units() const { return units_; }

 private:
  std::vector<dic::StringPtr> placements_;  // by text id
  std::vector<uint8_t> placed_;             // by text id
  std::u16string units_;
};

}  // namespace varezuzad::build
