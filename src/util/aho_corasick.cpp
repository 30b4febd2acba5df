#include "util/aho_corasick.h"

#include <algorithm>

namespace varezuzad {
namespace {

constexpr size_t kMaxStates = size_t{1} << 24;

}  // namespace

std::expected<AhoCorasick, std::string> AhoCorasick::build(std::span<const std::string> patterns) {
  AhoCorasick ac;
  ac.pattern_count_ = patterns.size();

  // Byte classes: one per byte that occurs in a pattern.
  bool used[256] = {};
  size_t total_bytes = 0;
  for (size_t i = 0; i < patterns.size(); ++i) {
    if (patterns[i].empty()) return std::unexpected("pattern " + std::to_string(i) + " is empty");
    for (unsigned char b : patterns[i]) used[b] = true;
    total_bytes += patterns[i].size();
    ac.max_length_ = std::max(ac.max_length_, patterns[i].size());
  }
  if (total_bytes + 1 > kMaxStates) {
    return std::unexpected("pattern set too large: " + std::to_string(total_bytes) + " bytes");
  }
  for (int b = 0; b < 256; ++b) {
    if (used[b]) ac.byte_class_[b] = static_cast<uint8_t>(ac.class_count_++);
  }
  const size_t classes = ac.class_count_;

  // The trie, with kNoState for missing children.
  constexpr uint32_t kNoState = 0xFFFFFFFF;
  ac.transitions_.assign(classes, kNoState);
  ac.depth_.assign(1, 0);
  ac.pattern_.assign(1, kNoPattern);
  for (size_t i = 0; i < patterns.size(); ++i) {
    uint32_t state = 0;
    for (unsigned char b : patterns[i]) {
      uint32_t& slot = ac.transitions_[state * classes + ac.byte_class_[b]];
      if (slot == kNoState) {
        slot = static_cast<uint32_t>(ac.depth_.size());
        ac.depth_.push_back(ac.depth_[state] + 1);
        ac.pattern_.push_back(kNoPattern);
        ac.transitions_.resize(ac.transitions_.size() + classes, kNoState);
      }
      state = ac.transitions_[state * classes + ac.byte_class_[b]];
    }
    ac.pattern_[state] = static_cast<uint32_t>(i);
  }

  // Failure links in breadth-first order, folded into a complete transition table.
  const size_t states = ac.depth_.size();
  std::vector<uint32_t> failure(states, 0);
  ac.has_output_.assign(states, 0);
  std::vector<uint32_t> queue;
  queue.reserve(states);
  for (size_t c = 0; c < classes; ++c) {
    uint32_t& slot = ac.transitions_[c];
    if (slot == kNoState) {
      slot = 0;
    } else {
      failure[slot] = 0;
      queue.push_back(slot);
    }
  }
  for (size_t head = 0; head < queue.size(); ++head) {
    const uint32_t state = queue[head];
    ac.has_output_[state] = ac.pattern_[state] != kNoPattern || ac.has_output_[failure[state]];
    for (size_t c = 0; c < classes; ++c) {
      uint32_t& slot = ac.transitions_[state * classes + c];
      const uint32_t via_failure = ac.transitions_[failure[state] * classes + c];
      if (slot == kNoState) {
        slot = via_failure;
      } else {
        failure[slot] = via_failure;
        queue.push_back(slot);
      }
    }
  }
  return ac;
}

std::optional<AhoCorasick::Match> AhoCorasick::find_anchored(std::string_view text, size_t pos) const {
  if (transitions_.empty()) return std::nullopt;
  std::optional<Match> longest;
  uint32_t state = 0;
  for (size_t i = pos; i < text.size(); ++i) {
    const uint32_t following = next(state, static_cast<unsigned char>(text[i]));
    // A move that does not go one level deeper is a failure transition: no pattern continues.
    if (depth_[following] != depth_[state] + 1) break;
    state = following;
    if (pattern_[state] != kNoPattern) longest = Match{pattern_[state], pos, i + 1};
  }
  return longest;
}

std::optional<AhoCorasick::Match> AhoCorasick::find(std::string_view text, size_t from) const {
  if (transitions_.empty()) return std::nullopt;
  uint32_t state = 0;
  for (size_t i = from; i < text.size(); ++i) {
    state = next(state, static_cast<unsigned char>(text[i]));
    if (!has_output_[state]) continue;
    // The first match to end is at i + 1. The leftmost match begins no earlier than
    // max_length_ before that end (one that ended earlier would have been seen first) and no
    // later than this one; the first position with an anchored match is it.
    const size_t end = i + 1;
    const size_t low = end > from + max_length_ ? end - max_length_ : from;
    for (size_t p = low; p <= i; ++p) {
      if (auto match = find_anchored(text, p)) return match;
    }
  }
  return std::nullopt;
}

}  // namespace varezuzad
