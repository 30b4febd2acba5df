#include "output/long_text.h"

#include <algorithm>
#include <array>

namespace varezuzad::output {
namespace {

constexpr std::array<std::string_view, 8> kSentenceEnds = {"。", "．", ".", "！", "!", "？", "?", "\n"};
constexpr std::array<std::string_view, 2> kSpaces = {" ", "\u3000"};

// The end of the last of `marks` in `window`, or 0 when it holds none. UTF-8 is
// self-synchronising, so a byte search only finds whole characters.
template <size_t N>
size_t after_last(std::string_view window, const std::array<std::string_view, N>& marks) {
  size_t cut = 0;
  for (std::string_view mark : marks) {
    const size_t found = window.rfind(mark);
    if (found != std::string_view::npos) cut = std::max(cut, found + mark.size());
  }
  return cut;
}

bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

size_t first_piece_length(std::string_view text, size_t limit) {
  if (text.size() <= limit) return text.size();
  size_t fitting = limit;
  while (fitting > 0 && is_continuation_byte(text[fitting])) --fitting;
  if (fitting == 0) {  // a limit below one character: take the first character whole
    fitting = 1;
    while (fitting < text.size() && is_continuation_byte(text[fitting])) ++fitting;
    return fitting;
  }
  const std::string_view window = text.substr(0, fitting);
  if (const size_t cut = after_last(window, kSentenceEnds); cut > 0) return cut;
  if (const size_t cut = after_last(window, kSpaces); cut > 0) return cut;
  return fitting;
}

}  // namespace varezuzad::output
