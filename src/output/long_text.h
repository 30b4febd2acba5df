// Cutting text that is too long for one analysis into pieces.
//
// The analyzer takes at most 49149 UTF-8 bytes at once, and its input-text rewriting may
// lengthen a text (up to 65535 bytes); pieces stay well below both limits. A cut falls after a
// sentence end where a piece has one, so that no sentence is analysed in two halves.
#pragma once

#include <cstddef>
#include <string_view>

namespace varezuzad::output {

inline constexpr size_t kMaxPieceBytes = 16384;

// The length in bytes of the first piece of valid UTF-8 `text`: all of it when it fits in
// `limit` bytes; otherwise the longest prefix within the limit that ends after a sentence end
// (。．.！!？? or a line end), else after a space (U+0020, U+3000), else at the last character
// boundary. Never 0 for a non-empty text (`limit` must hold one character, 4 bytes).
size_t first_piece_length(std::string_view text, size_t limit = kMaxPieceBytes);

// Calls `each(piece)` for the consecutive pieces of `text` (one for a text that fits, none for
// the empty text); their concatenation is `text`. Stops early when `each` returns false, and
// returns false then.
template <class Each>
bool for_each_piece(std::string_view text, Each each, size_t limit = kMaxPieceBytes) {
  while (!text.empty()) {
    const size_t length = first_piece_length(text, limit);
    if (!each(text.substr(0, length))) return false;
    text.remove_prefix(length);
  }
  return true;
}

}  // namespace varezuzad::output
