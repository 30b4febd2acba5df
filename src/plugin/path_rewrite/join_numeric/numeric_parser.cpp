/*
 * Drives three accumulators: digits gather in group_, 十 百 千 scale the group and add it to
 * subtotal_, 万 億 兆 scale the subtotal and add it to total_, and done() folds what remains. For
 * 一万二千三百: 一万 makes total 1 with four implied zeros; 二千 makes subtotal 2 with three; 三百 adds 3 into
 * those, giving 23 with two; done() adds 23 into total's four zeros, giving 12300.
 */
#include "plugin/path_rewrite/join_numeric/numeric_parser.h"

namespace varezuzad::plugin::join_numeric {
namespace {

// Lies outside both the digit values 0..9 and the negated exponents -1..-12.
constexpr int kNoValue = 100;

// 0..9 for digits, -k for a unit of 10^k, kNoValue for anything else.
int value_of(char32_t c) {
  if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
  switch (c) {
    case U'〇': return 0;
    case U'一': return 1;
    case U'二': return 2;
    case U'三': return 3;
    case U'四': return 4;
    case U'五': return 5;
    case U'六': return 6;
    case U'七': return 7;
    case U'八': return 8;
    case U'九': return 9;
    case U'十': return -1;
    case U'百': return -2;
    case U'千': return -3;
    case U'万': return -4;
    case U'億': return -8;
    case U'兆': return -12;
    default: return kNoValue;
  }
}

}  // namespace

void NumericParser::clear() {
  total_.clear();
  subtotal_.clear();
  group_.clear();
  first_digit_ = true;
  has_comma_ = false;
  hanging_point_ = false;
  digit_count_ = 0;
  error_ = ParseError::None;
}

bool NumericParser::append_comma() {
  // A comma needs a digit since the group began and is accepted after a complete three-digit comma
  // group or, as the first comma, after one to three leading digits that are not all zero: 1,234
  // passes, while 0,123 and 1234,5 fail.
  if (!first_digit_ && ((has_comma_ && digit_count_ == 3) ||
                        (!has_comma_ && digit_count_ < 4 && !group_.empty() && !group_.all_zero()))) {
    has_comma_ = true;
    digit_count_ = 0;
    return true;
  }
  error_ = ParseError::Comma;
  return false;
}

bool NumericParser::append_point() {
  hanging_point_ = true;
  if (!first_digit_) {
    // A point after a comma needs that comma group complete: 1,234.5 passes, 1,23.5 fails as a
    // comma error.
    if (has_comma_ && digit_count_ != 3) {
      error_ = ParseError::Comma;
      return false;
    }
    if (group_.scale() == 0 && !group_.has_point()) {
      group_.set_point(static_cast<int32_t>(group_.digit_count()));
      has_comma_ = false;
      return true;
    }
  }
  error_ = ParseError::Point;
  return false;
}

void NumericParser::start_group() {
  group_.clear();
  first_digit_ = true;
  has_comma_ = false;
  digit_count_ = 0;
}

bool NumericParser::append(char32_t c) {
  if (c == U',') return append_comma();
  if (c == U'.') return append_point();
  const int value = value_of(c);
  if (value == kNoValue) return false;
  if (value >= 0) {
    group_.append(value);
    first_digit_ = false;
    ++digit_count_;
    hanging_point_ = false;
    return true;
  }
  const int32_t k = -value;
  // An empty group becomes 1, so a bare 十 is 10; the add fails when the group does not fit the
  // subtotal's implied zeros, as in 十百.
  if (k <= 3) {
    group_.shift_scale(k);
    if (!subtotal_.add(group_)) return false;
  } else {
    // A large unit needs something before it: a bare 万 is refused, and 二万三万 fails because 3万 does
    // not fit total's four zeros.
    if (!subtotal_.add(group_) || subtotal_.empty()) return false;
    subtotal_.shift_scale(k);
    if (!total_.add(subtotal_)) return false;
    subtotal_.clear();
  }
  start_group();
  return true;
}

bool NumericParser::done() {
  // The folding runs before the point and comma checks, whose order decides which error is
  // reported.
  const bool added = subtotal_.add(group_) && total_.add(subtotal_);
  if (hanging_point_) {
    error_ = ParseError::Point;
    return false;
  }
  if (has_comma_ && digit_count_ != 3) {
    error_ = ParseError::Comma;
    return false;
  }
  return added;
}

}  // namespace varezuzad::plugin::join_numeric
