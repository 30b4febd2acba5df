// RequiredChars: whether a text holds at least one of a few characters. A plugin whose pattern
// cannot match without one of them skips its search on the texts that hold none, which is most
// of them: the search engine's set-up costs more than the scan for a few byte strings.
//
// Thread-safety: immutable after construction.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/unicode.h"

namespace varezuzad::plugin {

class RequiredChars {
 public:
  RequiredChars() = default;
  explicit RequiredChars(std::span<const char32_t> chars) {
    for (const char32_t c : chars) {
      std::string encoded;
      unicode::append_utf8(encoded, c);
      encodings_.push_back(std::move(encoded));
    }
  }

  // Whether `text` (UTF-8) contains one of the characters.
  bool found_in(std::string_view text) const {
    for (const std::string& encoded : encodings_) {
      if (text.find(encoded) != std::string_view::npos) return true;
    }
    return false;
  }

 private:
  std::vector<std::string> encodings_;
};

}  // namespace varezuzad::plugin
