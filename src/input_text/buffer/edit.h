// The pending edits of an input buffer: replacements of byte ranges of the current (modified)
// text, collected by an input-text plugin and applied by `InputBuffer::commit` in order.
//
// A replacement is borrowed text (it must stay valid until the commit; plugins borrow from
// their own tables), an owned string, or a single character; all three mean "this text".
// Edits must be sorted by position, must not overlap and must start and end on character
// boundaries; the commit rejects lists that break this.
//
// Thread-safety: none; an edit list belongs to one buffer.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace varezuzad::input_text {

class Edit {
 public:
  Edit(size_t begin, size_t end, std::string_view borrowed) : begin_(begin), end_(end), borrowed_(borrowed) {}
  Edit(size_t begin, size_t end, std::string&& owned);
  Edit(size_t begin, size_t end, char32_t c);

  size_t begin() const { return begin_; }
  size_t end() const { return end_; }
  std::string_view text() const {
    if (inline_length_ != 0) return std::string_view(inline_bytes_, inline_length_);
    if (is_owned_) return owned_;
    return borrowed_;
  }

 private:
  size_t begin_;
  size_t end_;
  std::string_view borrowed_;
  std::string owned_;
  bool is_owned_ = false;
  uint8_t inline_length_ = 0;  // a single character is kept inline, without allocation
  char inline_bytes_[4] = {};
};

class EditList {
 public:
  void replace(size_t begin, size_t end, std::string_view borrowed) { edits_.emplace_back(begin, end, borrowed); }
  void replace(size_t begin, size_t end, const char* borrowed) { replace(begin, end, std::string_view(borrowed)); }
  void replace(size_t begin, size_t end, std::string&& owned) { edits_.emplace_back(begin, end, std::move(owned)); }
  void replace(size_t begin, size_t end, char32_t c) { edits_.emplace_back(begin, end, c); }

  std::span<const Edit> edits() const { return edits_; }
  bool empty() const { return edits_.empty(); }
  size_t size() const { return edits_.size(); }
  // Drops the edits; capacity is kept.
  void clear() { edits_.clear(); }

 private:
  std::vector<Edit> edits_;
};

}  // namespace varezuzad::input_text
