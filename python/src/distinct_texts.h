// A set of texts that numbers each distinct text in the order it was first added: an
// open-addressing table of indexes into the list of texts, for the binding's bulk helpers
// that meet hundreds of thousands of short texts. The texts are views: their bytes must
// outlive the set. Adding is not thread-safe.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace varezuzad::py {

class DistinctTexts {
 public:
  // The number of `text`, added when it is new.
  uint32_t add(std::string_view text) {
    if ((texts_.size() + 1) * 2 > slots_.size()) grow();
    const size_t mask = slots_.size() - 1;
    for (size_t slot = hash(text) & mask;; slot = (slot + 1) & mask) {
      const uint32_t held = slots_[slot];
      if (held == 0) {
        texts_.push_back(text);
        slots_[slot] = static_cast<uint32_t>(texts_.size());
        return held_index(slots_[slot]);
      }
      if (texts_[held_index(held)] == text) return held_index(held);
    }
  }

  // The number of `text`, when it was added. Safe to call from several threads at once
  // while nothing is added.
  std::optional<uint32_t> find(std::string_view text) const {
    if (slots_.empty()) return std::nullopt;
    const size_t mask = slots_.size() - 1;
    for (size_t slot = hash(text) & mask;; slot = (slot + 1) & mask) {
      const uint32_t held = slots_[slot];
      if (held == 0) return std::nullopt;
      if (texts_[held_index(held)] == text) return held_index(held);
    }
  }

  // The distinct texts by number.
  const std::vector<std::string_view>& texts() const { return texts_; }

 private:
  static size_t hash(std::string_view text) { return std::hash<std::string_view>{}(text); }
  static uint32_t held_index(uint32_t slot_value) { return slot_value - 1; }

  void grow() {
    std::vector<uint32_t> slots(slots_.empty() ? 1024 : slots_.size() * 2, 0);
    const size_t mask = slots.size() - 1;
    for (size_t i = 0; i < texts_.size(); ++i) {
      size_t slot = hash(texts_[i]) & mask;
      while (slots[slot] != 0) slot = (slot + 1) & mask;
      slots[slot] = static_cast<uint32_t>(i + 1);
    }
    slots_ = std::move(slots);
  }

  std::vector<std::string_view> texts_;
  std::vector<uint32_t> slots_;  // 1 + the number of the text held, 0 for a free slot
};

}  // namespace varezuzad::py
