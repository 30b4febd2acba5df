// A lattice node: one candidate word between two character positions of the modified text.
// A plain 16-byte value, copied freely; the lattice stores nodes per end position.
#pragma once

#include <cstdint>

namespace varezuzad::analysis {

struct Node {
  uint32_t word_id = 0;   // dictionary word id, or 0xF0000000 | POS id for an OOV word
  uint16_t begin = 0;     // character index where the word starts
  uint16_t end = 0;       // character index just after the word
  uint16_t left_id = 0;   // connection id on the left side
  uint16_t right_id = 0;  // connection id on the right side
  int16_t cost = 0;       // word cost

  // 0xFFFFFFF0 / 0xFFFFFFF1: the virtual words at the start and end of a sentence.
  static constexpr uint32_t kBosWordId = 0xFFFFFFF0;
  static constexpr uint32_t kEosWordId = 0xFFFFFFF1;
  // Word ids at or above this are out-of-vocabulary (the low 16 bits are the POS id).
  static constexpr uint32_t kOovWordIdBase = 0xF0000000;

  static constexpr uint32_t oov_word_id(uint16_t pos_id) { return kOovWordIdBase | pos_id; }
  constexpr bool is_oov() const { return word_id >= kOovWordIdBase; }
};

static_assert(sizeof(Node) == 16, "lattice nodes are 16-byte values");

}  // namespace varezuzad::analysis
