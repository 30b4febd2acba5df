/*
 * Implements the slower parts of Predecessors: the scan over every entry behind the per-left-id
 * memo, capacity growth, and clearing the memo when the generation counter wraps.
 */
#include "analysis/predecessors.h"

#include <algorithm>

namespace varezuzad::analysis {

Predecessors::Choice Predecessors::choose_and_remember(uint16_t left_id, const dic::ConnectionMatrix& matrix) {
  // The memo grows to cover the highest left id asked for; new slots hold generation 0, which
  // clear() never leaves as the current one.
  if (left_id >= memo_.size()) memo_.resize(size_t{left_id} + 1);
  const Choice choice = scan(left_id, matrix);
  memo_[left_id] = Memo{generation_, choice};
  return choice;
}

Predecessors::Choice Predecessors::scan(uint16_t left_id, const dic::ConnectionMatrix& matrix) const {
  if (count_ == 0) return {kUnconnected, kNone};
  const int16_t* const costs = matrix.costs().data();
  const size_t cost_count = matrix.costs().size();
  // Start of this left id's row: left id 3 with left_size 10 starts at 30, and right id r is read
  // at 30 + r.
  const size_t row = size_t{left_id} * static_cast<uint16_t>(matrix.left_size());
  // Entries are in insertion order, so keeping the first of equal scores picks the earliest.
  int32_t best = kUnconnected;
  size_t best_index = 0;
  const auto consider = [&](size_t k, int32_t connect) {
    const int32_t score = totals_[k] + connect;
    if (score < best) {
      best = score;
      best_index = k;
    }
  };
  if (row + max_right_id_ < cost_count) [[likely]] {
    // Every right id lies inside this row of the matrix (always, for a sound dictionary).
    const int16_t* const costs_row = costs + row;
    for (size_t k = 0; k < count_; ++k) consider(k, costs_row[right_ids_[k]]);
  } else {
    for (size_t k = 0; k < count_; ++k) {
      const size_t index = row + right_ids_[k];
      // An index past the matrix prices the entry at the out-of-matrix cost instead of reading
      // beyond the array.
      consider(k, index < cost_count ? costs[index] : dic::ConnectionMatrix::kOutOfMatrixCost);
    }
  }
  return {best, refs_[best_index]};
}

void Predecessors::grow(size_t capacity) {
  totals_.resize(capacity);
  right_ids_.resize(capacity);
  refs_.resize(capacity);
}

void Predecessors::restart_generations() {
  // Reached when the counter wraps to 0, so that a memo written 2^32 positions earlier cannot
  // match again.
  std::fill(memo_.begin(), memo_.end(), Memo{});
  generation_ = 1;
}

}  // namespace varezuzad::analysis
