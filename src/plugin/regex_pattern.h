// RegexPattern: a compiled regular expression (PCRE2, UTF-8 with Unicode classes), for the
// plugins that find runs, readings or configured tokens in the text. The syntax is PCRE2's:
// Unicode properties, counted repetition, capture groups, look-around and back-references;
// code points are written \x{hhhh}.
//
// Searching reuses one match block per thread, so a search allocates nothing once the thread
// has searched before.
//
// Thread-safety: immutable after compilation; any number of threads may search at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace varezuzad::plugin {

class RegexPattern {
 public:
  // Byte range of a match or of a capture group; begin == kUnset when the group took no part.
  struct Span {
    static constexpr size_t kUnset = static_cast<size_t>(-1);
    size_t begin = kUnset;
    size_t end = kUnset;
  };
  // At most this many spans (the whole match and groups 1..) are reported by search.
  static constexpr size_t kMaxSpans = 16;

  // Compiles `pattern` (UTF-8) with Unicode classes; the error is the compiler's message
  // followed by " at offset N".
  static std::expected<RegexPattern, std::string> compile(std::string_view pattern);

  // Finds the leftmost match in `text` starting at or after byte `start` (a character
  // boundary of valid UTF-8). On a match fills spans[0] with it and spans[k] with group k (as
  // many as `spans` holds, at most kMaxSpans) and returns true. A search that the engine
  // gives up on (its match limits) counts as no match.
  bool search(std::string_view text, size_t start, std::span<Span> spans) const;

 private:
  struct CodeDeleter {
    void operator()(void* code) const;
  };
  std::shared_ptr<void> code_;
};

}  // namespace varezuzad::plugin
