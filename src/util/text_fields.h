// Line and field splitting for the line-oriented definition files (char.def, unk.def,
// rewrite.def): lines end at "\n" (a "\r" before it is dropped), trimming and field splitting
// use the Unicode White_Space property, so an ideographic space (U+3000) separates fields too.
//
// The text must be valid UTF-8. Thread-safety: pure functions.
#pragma once

#include <string_view>
#include <vector>

namespace varezuzad::text {

bool is_unicode_whitespace(char32_t c);

// `text` without leading and trailing Unicode white space.
std::string_view trim(std::string_view text);

// Splits at runs of Unicode white space; `out` is cleared first. Empty fields never appear.
void split_whitespace(std::string_view text, std::vector<std::string_view>& out);

// Calls `on_line(index, line)` for each line (without its "\n" and "\r"); a final line without
// "\n" counts, an empty remainder after the last "\n" does not.
template <typename OnLine>
void for_each_line(std::string_view text, OnLine&& on_line) {
  size_t index = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!on_line(index, line)) return;
    ++index;
    if (end == std::string_view::npos) return;
    text.remove_prefix(end + 1);
  }
}

}  // namespace varezuzad::text
