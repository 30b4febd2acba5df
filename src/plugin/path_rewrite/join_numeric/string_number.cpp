/*
 * Joins decimal numbers as text: add pads this number's implied zeros so that the other's digits
 * land in them, settle trades scale against fractional digits, and text renders digits, point and
 * zeros.
 */
#include "plugin/path_rewrite/join_numeric/string_number.h"

namespace varezuzad::plugin::join_numeric {

void StringNumber::clear() {
  digits_.clear();
  scale_ = 0;
  point_ = -1;
  all_zero_ = true;
}

void StringNumber::append(int digit) {
  digits_.push_back(static_cast<char>('0' + digit));
  if (digit != 0) all_zero_ = false;
}

void StringNumber::shift_scale(int32_t k) {
  // A bare unit such as 百 thus reads as 100.
  if (digits_.empty()) digits_ = "1";
  scale_ += k;
}

void StringNumber::settle() {
  if (point_ < 0) return;
  const int32_t fraction = static_cast<int32_t>(digits_.size()) - point_;
  if (scale_ < fraction) {
    point_ += scale_;
    scale_ = 0;
  } else {
    scale_ -= fraction;
    point_ = -1;
  }
}

bool StringNumber::add(StringNumber other) {
  if (other.digits_.empty()) return true;
  if (digits_.empty()) {
    digits_ = std::move(other.digits_);
    scale_ = other.scale_;
    point_ = other.point_;
    all_zero_ = other.all_zero_;
    return true;
  }
  settle();
  other.settle();
  const int64_t width = other.point_ >= 0 ? other.point_ : static_cast<int64_t>(other.digits_.size()) + other.scale_;
  if (scale_ < width) return false;
  // 10000 (digits 1, scale 4) plus 23 (width 2) pads two zeros, giving 10023 with scale 0.
  digits_.append(static_cast<size_t>(scale_ - width), '0');
  if (other.point_ >= 0) point_ = static_cast<int32_t>(digits_.size()) + other.point_;
  digits_ += other.digits_;
  scale_ = other.scale_;
  all_zero_ = all_zero_ && other.all_zero_;
  return true;
}

std::string StringNumber::text() const {
  if (digits_.empty()) return "0";
  StringNumber n = *this;
  // Recorded before settle, which can drop the point: 0.5万 ends as plain digits 05000 yet still
  // loses its leading zero below.
  const bool decimal = n.point_ >= 0;
  n.settle();
  std::string out = std::move(n.digits_);
  if (n.point_ < 0) {
    out.append(static_cast<size_t>(n.scale_), '0');
  } else {
    out.insert(static_cast<size_t>(n.point_), 1, '.');
    // A point at index 0 gets a leading 0, so .5 prints 0.5; trailing fractional zeros and a bare
    // point are then cut, turning 1234.50 into 1234.5.
    if (n.point_ == 0) out.insert(0, 1, '0');
    while (!out.empty() && out.back() == '0') out.pop_back();
    if (!out.empty() && out.back() == '.') out.pop_back();
  }
  // A number written with a decimal point has no leading zeros once its point moved (0.5万 is
  // 5000, 00.5 is 0.5); plain digits keep them as written (007).
  if (decimal) {
    size_t zeros = 0;
    while (zeros + 1 < out.size() && out[zeros] == '0' && out[zeros + 1] != '.') ++zeros;
    out.erase(0, zeros);
  }
  return out;
}

}  // namespace varezuzad::plugin::join_numeric
