#include "input_text/buffer/edit.h"

#include "util/unicode.h"

namespace varezuzad::input_text {

Edit::Edit(size_t begin, size_t end, std::string&& owned)
    : begin_(begin), end_(end), owned_(std::move(owned)), is_owned_(true) {}

Edit::Edit(size_t begin, size_t end, char32_t c) : begin_(begin), end_(end) {
  // A value that is not a Unicode scalar value becomes U+FFFD so the text stays valid UTF-8.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  std::string encoded;
  unicode::append_utf8(encoded, c);
  inline_length_ = static_cast<uint8_t>(encoded.size());
  encoded.copy(inline_bytes_, encoded.size());
}

}  // namespace varezuzad::input_text
