// Predecessors: the connected entries ending at one lattice position, gathered once for the
// nodes that begin there, and the choice made for each left id.
//
// The nodes beginning at one position often share a left id (every unknown-word template is
// proposed at several lengths, and dictionary words of one kind share their ids), and the
// cheapest predecessor depends only on the left id: the entry with the smallest total plus
// connection cost, the earliest among equals. So each left id is priced once per position.
//
// That rests on sums that do not wrap around: with every total at least 65536 away from the
// 32-bit limits, total + connection cost + word cost stays exact and the cheapest total plus
// connection cost picks the same entry whatever the word cost. When some total comes closer,
// `exact_only()` says so, and the lattice prices every entry itself in 32-bit wrapping
// arithmetic, as the plain scan does.
//
// Thread-safety: none; owned by one lattice.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "dic/connection_matrix.h"

namespace varezuzad::analysis {

class Predecessors {
 public:
  static constexpr uint32_t kNone = 0xFFFFFFFF;
  static constexpr int32_t kUnconnected = 0x7fffffff;

  // The chosen entry: its total plus the connection cost (`score`), and its reference; ref is
  // kNone when no entry is connected.
  struct Choice {
    int32_t score;
    uint32_t ref;
  };

  // Starts a new position with room for `capacity` entries, forgetting the choices made.
  void clear(size_t capacity) {
    if (totals_.size() < capacity) grow(capacity);
    count_ = 0;
    max_right_id_ = 0;
    exact_only_ = false;
    if (++generation_ == 0) restart_generations();
  }

  // Adds an entry; entries come in insertion order (increasing `ref`), at most the capacity
  // given to clear(). Unconnected entries are never chosen and are left out.
  void add(int32_t total, uint16_t right_id, uint32_t ref) {
    if (total == kUnconnected) return;
    exact_only_ |= total < kSafeMin || total > kSafeMax;
    max_right_id_ = right_id > max_right_id_ ? right_id : max_right_id_;
    totals_[count_] = total;
    right_ids_[count_] = right_id;
    refs_[count_] = ref;
    ++count_;
  }

  // True when some total is too close to the 32-bit limits for choose() to be exact.
  bool exact_only() const { return exact_only_; }

  // The cheapest entry to precede a node with `left_id`: smallest total + connection cost, the
  // earliest inserted among equals. Requires !exact_only().
  [[gnu::always_inline]] Choice choose(uint16_t left_id, const dic::ConnectionMatrix& matrix) {
    if (left_id < memo_.size() && memo_[left_id].generation == generation_) [[likely]] {
      return memo_[left_id].choice;
    }
    return choose_and_remember(left_id, matrix);
  }

 private:
  // Far enough from the limits that adding a connection cost and a word cost (each 16-bit)
  // cannot wrap.
  static constexpr int32_t kSafeMin = std::numeric_limits<int32_t>::min() + 65536;
  static constexpr int32_t kSafeMax = std::numeric_limits<int32_t>::max() - 65536;

  struct Memo {
    uint32_t generation = 0;
    Choice choice{};
  };

  [[gnu::noinline]] Choice choose_and_remember(uint16_t left_id, const dic::ConnectionMatrix& matrix);
  Choice scan(uint16_t left_id, const dic::ConnectionMatrix& matrix) const;
  void grow(size_t capacity);
  void restart_generations();

  // The connected entries, in insertion order.
  std::vector<int32_t> totals_;
  std::vector<uint16_t> right_ids_;
  std::vector<uint32_t> refs_;
  size_t count_ = 0;
  uint16_t max_right_id_ = 0;
  bool exact_only_ = false;
  // Indexed by left id; an entry is valid when its generation is the current one.
  std::vector<Memo> memo_;
  uint32_t generation_ = 0;
};

}  // namespace varezuzad::analysis
