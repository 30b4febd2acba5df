// A multi-pattern literal matcher over bytes: an Aho–Corasick automaton compiled into a
// deterministic transition table over byte classes, with leftmost-longest semantics.
//
// - find_anchored: the longest pattern that begins exactly at a position.
// - find / for_each_match: the leftmost match at or after a position, and among the matches
//   that begin there the longest; for_each_match reports non-overlapping matches in order.
//
// Searching allocates nothing. Thread-safety: immutable after build; shareable.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace varezuzad {

class AhoCorasick {
 public:
  struct Match {
    uint32_t pattern;  // index into the patterns given to build
    size_t begin;
    size_t end;  // exclusive
  };

  // Fails (with a description) on an empty pattern or a pattern set too large to index.
  // Equal patterns: the later index wins.
  static std::expected<AhoCorasick, std::string> build(std::span<const std::string> patterns);

  AhoCorasick() = default;

  std::optional<Match> find_anchored(std::string_view text, size_t pos) const;
  std::optional<Match> find(std::string_view text, size_t from = 0) const;

  template <typename OnMatch>
  void for_each_match(std::string_view text, OnMatch&& on_match) const {
    size_t pos = 0;
    while (auto match = find(text, pos)) {
      on_match(*match);
      pos = match->end;
    }
  }

  size_t pattern_count() const { return pattern_count_; }

 private:
  static constexpr uint32_t kNoPattern = 0xFFFFFFFF;

  uint32_t next(uint32_t state, unsigned char byte) const {
    return transitions_[static_cast<size_t>(state) * class_count_ + byte_class_[byte]];
  }

  uint8_t byte_class_[256] = {};  // class 0: bytes that occur in no pattern
  uint32_t class_count_ = 1;
  std::vector<uint32_t> transitions_;  // state * class_count_ + class -> state (state 0: root)
  std::vector<uint32_t> depth_;
  std::vector<uint32_t> pattern_;      // pattern ending exactly at this trie node, or kNoPattern
  std::vector<uint8_t> has_output_;    // some pattern ends here or at a suffix state
  size_t max_length_ = 0;
  size_t pattern_count_ = 0;
};

}  // namespace varezuzad
