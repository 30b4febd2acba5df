// ConnectionMatrix: the connection costs between adjacent words, read from a system
// dictionary's ConnMatrix part.
//
// Part layout: i16 left_size (row length: right ids of preceding words), i16 right_size (rows:
// left ids of following words), then left_size * right_size i16 costs row after row. The cost
// after a word with right id r before a word with left id l is element l * left_size + r.
// The costs borrow the mapped file when aligned and are copied on the first edit.
//
// Thread-safety: reads are concurrent; `set_connect_cost` runs only while the dictionary is
// being assembled, before it is shared.
#pragma once

#include <cstdint>
#include <span>

#include "util/cow_array.h"
#include "util/error.h"

namespace varezuzad::dic {

class ConnectionMatrix {
 public:
  // The cost returned for an id pair outside the matrix; the same value plugins use to forbid
  // a connection.
  static constexpr int16_t kOutOfMatrixCost = 0x7fff;

  ConnectionMatrix() = default;
  ConnectionMatrix(int16_t left_size, int16_t right_size, CowArray<int16_t> costs)
      : left_size_(left_size), right_size_(right_size), costs_(std::move(costs)) {}

  int16_t left_size() const { return left_size_; }
  int16_t right_size() const { return right_size_; }

  // Ids come from the dictionary and are not range-checked against the sizes. A corrupt
  // dictionary may still hold ids whose element lies beyond the array: those pairs cost
  // kOutOfMatrixCost instead of reading outside it (one well-predicted compare).
  int16_t connect_cost(uint16_t right_id, uint16_t left_id) const {
    const size_t index = size_t{left_id} * static_cast<uint16_t>(left_size_) + right_id;
    return index < costs_.size() ? costs_[index] : kOutOfMatrixCost;
  }

  // Rewrites one element; the first write copies the costs out of the mapped file. Returns
  // false (and writes nothing) when the element lies outside the array.
  bool set_connect_cost(uint16_t right_id, uint16_t left_id, int16_t cost) {
    const size_t index = size_t{left_id} * static_cast<uint16_t>(left_size_) + right_id;
    if (index >= costs_.size()) return false;
    costs_.set(index, cost);
    return true;
  }

  const CowArray<int16_t>& costs() const { return costs_; }

 private:
  int16_t left_size_ = 0;
  int16_t right_size_ = 0;
  CowArray<int16_t> costs_;
};

// Reads a ConnMatrix part. Errors: BinaryParseError for a missing size field;
// InvalidDictionaryGrammar in the context "connection matrix" for negative sizes or fewer cost
// bytes than the sizes need. Trailing bytes are ignored. The costs borrow `part`.
Result<ConnectionMatrix> parse_conn_matrix(std::span<const uint8_t> part);

}  // namespace varezuzad::dic
