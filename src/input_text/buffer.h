// The input buffer: one text under analysis, as given (original) and as rewritten by the
// input-text plugins (modified), with the maps between them and the per-character data the
// analysis reads (characters, categories, word-boundary flags, same-category run lengths).
//
// Life of a text: reset -> push_str -> start_build (Rewriting) -> [plugins: edits() + commit]
// -> build (Built). Every array keeps its capacity across `reset`, and commits write into
// scratch buffers that are swapped with the live ones, so a steady stream of texts allocates
// nothing once the buffers have grown.
//
// Limits: the original text must be shorter than 49150 bytes, the modified text may not grow
// beyond 65535 bytes; character and byte positions therefore fit in 16 bits.
//
// Thread-safety: none; a buffer belongs to one tokenizer state, normalizer or result list.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dic/character_category.h"
#include "input_text/buffer/edit.h"
#include "util/error.h"

namespace varezuzad::input_text {

enum class BufferState { Clean, Rewriting, Built };

class InputBuffer {
 public:
  static constexpr size_t kMaxOriginalLength = 49149;  // 0xbffd
  static constexpr size_t kMaxModifiedLength = 65535;  // 0xffff
  // orig_b2c entry of a byte inside a character of the original text.
  static constexpr uint32_t kNoChar = 0xFFFFFFFF;

  // Clears every field and returns to Clean; capacity is kept.
  void reset();
  // Appends to the original text (Clean only).
  void push_str(std::string_view text) { original_.append(text); }
  // Checks the original (length, UTF-8) and enters Rewriting with modified = original.
  Status start_build();

  // Edits of the current plugin (Rewriting).
  EditList& edits() { return edits_; }
  // Applies the pending edits in order and clears them. On failure (an edit list that is not
  // sorted, overlapping or off character boundaries, a replacement that is not UTF-8, or a
  // result longer than 65535 bytes) the text and maps are left as they were and the edits
  // are dropped.
  Status commit();
  void discard_edits() { edits_.clear(); }
  // Fills the character list from the modified text when it is empty (for plugins that read
  // characters while Rewriting; every commit empties it).
  void fill_chars();

  // Computes characters, categories, offsets, word-boundary flags and run lengths; enters Built.
  void build(const dic::CharacterCategory& categories);

  // --- Reading -----------------------------------------------------------------------------
  BufferState state() const { return state_; }
  std::string_view current() const { return modified_; }
  std::string_view original() const { return original_; }
  // The longest original text the buffers have room for without growing (they grow together).
  size_t capacity() const { return original_.capacity(); }
  std::span<const char32_t> chars() const { return chars_; }
  size_t char_count() const { return chars_.size(); }

  std::string_view curr_slice_c(size_t begin_char, size_t end_char) const {
    return std::string_view(modified_).substr(c2b_[begin_char], c2b_[end_char] - c2b_[begin_char]);
  }
  std::string_view orig_slice_c(size_t begin_char, size_t end_char) const {
    const size_t begin = m2o_[c2b_[begin_char]];
    return std::string_view(original_).substr(begin, m2o_[c2b_[end_char]] - begin);
  }
  size_t to_orig_byte_idx(size_t byte) const { return m2o_[byte]; }
  size_t to_orig_char_idx(size_t char_index) const { return orig_b2c_[m2o_[c2b_[char_index]]]; }
  size_t char_to_byte(size_t char_index) const { return c2b_[char_index]; }
  size_t byte_to_char(size_t byte) const { return b2c_[byte]; }
  bool can_bow(size_t byte) const { return can_bow_[byte] != 0; }
  dic::CategoryType cat_of(size_t char_index) const { return categories_[char_index]; }
  size_t cat_continuous_len(size_t char_index) const { return cat_continuous_len_[char_index]; }

  // Whole maps, for readers that walk them (m2o has len(modified) + 1 entries, c2b
  // len(chars) + 1, b2c len(modified) + 1, orig_b2c len(original) + 1).
  std::span<const uint32_t> m2o() const { return m2o_; }
  std::span<const uint32_t> c2b() const { return c2b_; }
  std::span<const uint32_t> b2c() const { return b2c_; }
  std::span<const uint32_t> orig_b2c() const { return orig_b2c_; }
  std::span<const dic::CategoryType> categories() const { return categories_; }

  // Exchanges the whole content with another buffer (handing results over without copies).
  void swap(InputBuffer& other) noexcept;

 private:
  Status check_edits() const;

  BufferState state_ = BufferState::Clean;
  std::string original_;
  std::string modified_;
  std::vector<uint32_t> m2o_;
  std::vector<char32_t> chars_;
  std::vector<uint32_t> c2b_;
  std::vector<uint32_t> b2c_;
  std::vector<dic::CategoryType> categories_;
  std::vector<uint8_t> can_bow_;
  std::vector<uint32_t> cat_continuous_len_;
  std::vector<uint32_t> orig_b2c_;
  EditList edits_;
  std::string scratch_modified_;
  std::vector<uint32_t> scratch_m2o_;
};

}  // namespace varezuzad::input_text
