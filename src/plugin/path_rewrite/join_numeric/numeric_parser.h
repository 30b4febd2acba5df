// NumericParser: reads a written number one character at a time — ASCII digits, kanji
// numerals (〇 一 … 九), the place-value units 十 百 千 万 億 兆, digit-group commas and one
// decimal point — and produces its value as ASCII decimal text: 一万二千三百 gives 12300,
// 1,234.50 gives 1234.5, 3.5万 gives 35000.
//
// Use: clear(), append() every character (false stops the run), then done() to validate the
// end of the run and normalized() for the text. error() tells whether a "," or a "." was the
// reason of the last failure, so the caller can retry with that character as a separator.
//
// Thread-safety: a plain value owned by one analysis.
#pragma once

#include <string>

#include "plugin/path_rewrite/join_numeric/string_number.h"

namespace varezuzad::plugin::join_numeric {

class NumericParser {
 public:
  enum class ParseError { None = 0, Point = 1, Comma = 2 };

  void clear();
  // Feeds one character; false when it cannot continue the number.
  bool append(char32_t c);
  // Closes the number; false when it ends in a hanging "." or an incomplete comma group.
  bool done();
  // The value of the number read so far, after done().
  std::string normalized() const { return total_.text(); }
  ParseError error() const { return error_; }

 private:
  bool append_comma();
  bool append_point();
  // After a unit: a new group starts.
  void start_group();

  StringNumber total_;
  StringNumber subtotal_;
  StringNumber group_;
  bool first_digit_ = true;   // the next digit starts a new group
  bool has_comma_ = false;    // a group comma was seen in this group
  bool hanging_point_ = false;  // a "." was seen and no digit after it
  int digit_count_ = 0;       // digits since the last comma or unit
  ParseError error_ = ParseError::None;
};

}  // namespace varezuzad::plugin::join_numeric
