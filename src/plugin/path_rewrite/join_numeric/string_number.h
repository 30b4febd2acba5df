// StringNumber: the decimal accumulator of the numeric parser. A number is kept as the ASCII
// digits fed so far, a count of implied trailing zeros (scale) and an optional decimal point
// position, so that numbers of any length are joined exactly, with no arithmetic overflow.
//
// Thread-safety: a plain value.
#pragma once

#include <cstdint>
#include <string>

namespace varezuzad::plugin::join_numeric {

class StringNumber {
 public:
  void clear();
  // Appends one digit 0..9.
  void append(int digit);
  // Multiplies by 10^k; an empty number becomes 1 first.
  void shift_scale(int32_t k);
  // Adds `other`, which must fit into this number's implied trailing zeros (1000 + 200 works,
  // 100 + 200 fails). Returns false on failure, leaving this number unspecified.
  bool add(StringNumber other);
  // The number as ASCII text without a trailing fractional zero or point ("0" when empty);
  // leading zeros are kept only in a number written without a decimal point.
  std::string text() const;

  bool empty() const { return digits_.empty(); }
  bool all_zero() const { return all_zero_; }
  bool has_point() const { return point_ >= 0; }
  int32_t scale() const { return scale_; }
  size_t digit_count() const { return digits_.size(); }
  // Puts the decimal point before the digit at `index` (index == digit_count(): after all).
  void set_point(int32_t index) { point_ = index; }

 private:
  // Folds the implied zeros into the fractional digits: moves the point right by the scale
  // where it can, otherwise uses the scale up on the fraction and drops the point.
  void settle();

  std::string digits_;
  int32_t scale_ = 0;
  int32_t point_ = -1;
  bool all_zero_ = true;
};

}  // namespace varezuzad::plugin::join_numeric
