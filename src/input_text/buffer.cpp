/*
 * Implements the InputBuffer life cycle. start_build checks the original text and copies it into
 * the modified text with an identity byte map. Each commit splices the pending edits into scratch
 * copies of the text and its map, then swaps them in. build decodes the final text into
 * characters, categories, character/byte maps, word-start flags and run lengths, plus a character
 * index for each lead byte of the original. commit clears the character list, and fill_chars or
 * build refill it from the current modified text.
 */
#include "input_text/buffer.h"

#include <utility>

#include "util/unicode.h"

namespace varezuzad::input_text {
namespace {

constexpr uint32_t kWordRunCategories =
    dic::CategoryType::kAlpha | dic::CategoryType::kGreek | dic::CategoryType::kCyrillic;

// A byte starts a character unless its top two bits are 10 (a UTF-8 continuation byte). The end of
// the text also counts as a boundary, so an edit may end there.
bool is_char_boundary(std::string_view text, size_t byte) {
  return byte == text.size() || (static_cast<unsigned char>(text[byte]) & 0xC0) != 0x80;
}

Error invalid_utf8(const char* what) { return Error::io_message("stream did not contain valid UTF-8", what); }

}  // namespace

void InputBuffer::reset() {
  state_ = BufferState::Clean;
  original_.clear();
  modified_.clear();
  m2o_.clear();
  chars_.clear();
  c2b_.clear();
  b2c_.clear();
  categories_.clear();
  can_bow_.clear();
  cat_continuous_len_.clear();
  orig_b2c_.clear();
  edits_.clear();
  scratch_modified_.clear();
  scratch_m2o_.clear();
}

Status InputBuffer::start_build() {
  if (original_.size() > kMaxOriginalLength) {
    return fail(Error::input_too_long(original_.size(), kMaxOriginalLength));
  }
  if (!unicode::is_valid_utf8(original_)) return fail(invalid_utf8("Invalid input text"));
  state_ = BufferState::Rewriting;
  modified_.assign(original_);
  // One entry per byte plus one for the end position, starting as the identity: a 3-byte text
  // gives 0,1,2,3.
  m2o_.resize(original_.size() + 1);
  for (size_t i = 0; i < m2o_.size(); ++i) m2o_[i] = static_cast<uint32_t>(i);
  chars_.clear();
  return {};
}

Status InputBuffer::check_edits() const {
  // A begin equal to the previous end passes, so adjacent edits and two insertions at the same
  // point are accepted.
  size_t previous_end = 0;
  for (const Edit& edit : edits_.edits()) {
    if (edit.begin() < previous_end || edit.begin() > edit.end() || edit.end() > modified_.size() ||
        !is_char_boundary(modified_, edit.begin()) || !is_char_boundary(modified_, edit.end())) {
      return fail(Error::invalid_range(edit.begin(), edit.end()));
    }
    if (!unicode::is_valid_utf8(edit.text())) return fail(invalid_utf8("Invalid replacement text"));
    previous_end = edit.end();
  }
  return {};
}

Status InputBuffer::commit() {
  if (edits_.empty()) return {};
  // The edits are dropped, and modified_ and m2o_ have not been touched yet.
  if (Status checked = check_edits(); !checked) {
    edits_.clear();
    return checked;
  }
  scratch_modified_.clear();
  scratch_m2o_.clear();
  size_t copied_to = 0;
  size_t length = modified_.size();
  for (const Edit& edit : edits_.edits()) {
    const size_t b = edit.begin();
    const size_t e = edit.end();
    const std::string_view replacement = edit.text();
    // Running length of the result: for a 10-byte text, replacing [2,5) with 1 byte gives 10 + 1 -
    // 3 = 8.
    length = length + replacement.size() - (e - b);
    // Only the scratch buffers have been written at this point, so bailing out leaves the live
    // text and map as they were.
    if (length > kMaxModifiedLength) {
      edits_.clear();
      return fail(Error::input_too_long(length, kMaxModifiedLength));
    }
    scratch_modified_.append(modified_, copied_to, b - copied_to);
    scratch_m2o_.insert(scratch_m2o_.end(), m2o_.begin() + copied_to, m2o_.begin() + b);
    scratch_modified_.append(replacement);
    // A deletion adds no bytes, so the bytes after it keep mapping straight to their own original
    // positions.
    if (!replacement.empty()) {
      // The first byte maps to the start of the replaced range, the others to its end, so a
      // boundary inside a replacement is reported at the end of what it replaced.
      scratch_m2o_.push_back(m2o_[b]);
      scratch_m2o_.insert(scratch_m2o_.end(), replacement.size() - 1, m2o_[e]);
    }
    copied_to = e;
  }
  scratch_modified_.append(modified_, copied_to);
  // The tail includes the end-position entry, keeping m2o at len(modified) + 1 entries.
  scratch_m2o_.insert(scratch_m2o_.end(), m2o_.begin() + copied_to, m2o_.end());
  // After deleting [0,e) the first remaining byte would map to m2o[e]. Forcing 0 makes the start
  // of the text map to the start of the original.
  scratch_m2o_[0] = 0;
  // The old buffers become the next commit's scratch, so their capacity is reused.
  std::swap(modified_, scratch_modified_);
  std::swap(m2o_, scratch_m2o_);
  edits_.clear();
  chars_.clear();  // the character list described the text before the commit
  return {};
}

void InputBuffer::fill_chars() {
  if (!chars_.empty()) return;
  // Unchecked decoding relies on modified_ being valid UTF-8, which start_build and check_edits
  // verify.
  const auto* bytes = reinterpret_cast<const unsigned char*>(modified_.data());
  for (size_t p = 0; p < modified_.size();) {
    const size_t n = unicode::utf8_sequence_length(bytes[p]);
    chars_.push_back(unicode::decode_utf8_unchecked(bytes + p, n));
    p += n;
  }
}

void InputBuffer::build(const dic::CharacterCategory& table) {
  state_ = BufferState::Built;
  chars_.clear();
  categories_.clear();
  c2b_.clear();
  b2c_.resize(modified_.size() + 1);
  // Only lead bytes get a flag; continuation bytes stay 0, so no word begins inside a character.
  can_bow_.assign(modified_.size(), 0);

  const auto* bytes = reinterpret_cast<const unsigned char*>(modified_.data());
  // Starting from no bits lets the first character always begin a word.
  uint32_t previous = 0;
  for (size_t p = 0; p < modified_.size();) {
    const size_t n = unicode::utf8_sequence_length(bytes[p]);
    const char32_t c = unicode::decode_utf8_unchecked(bytes + p, n);
    const uint32_t k = static_cast<uint32_t>(chars_.size());
    const dic::CategoryType category = table.category_of(c);
    chars_.push_back(c);
    categories_.push_back(category);
    c2b_.push_back(static_cast<uint32_t>(p));
    for (size_t i = 0; i < n; ++i) b2c_[p + i] = k;
    // Inside a run of Latin, Greek or Cyrillic letters sharing a category no word begins.
    can_bow_[p] = (category.bits & kWordRunCategories) == 0 || (previous & category.bits) == 0;
    previous = category.bits;
    p += n;
  }
  // End sentinels: c2b of the char count is the byte size, and b2c of the byte size is the char
  // count, so slices may end at the text end.
  c2b_.push_back(static_cast<uint32_t>(modified_.size()));
  b2c_[modified_.size()] = static_cast<uint32_t>(chars_.size());

  const size_t count = chars_.size();
  cat_continuous_len_.resize(count);
  // After a scan finds a run of length L, the next positions take L-1, L-2, ... down to 1 without
  // rescanning. Categories A,A,A,B give 3,2,1,1. Starting at 1 forces a scan at position 0.
  uint32_t run = 1;
  for (size_t j = 0; j < count; ++j) {
    if (run < 2) {
      // The longest run from j over which the categories keep a common bit.
      uint32_t common = categories_[j].bits;
      size_t end = j + 1;
      while (end < count && (common & categories_[end].bits) != 0) {
        common &= categories_[end].bits;
        ++end;
      }
      run = static_cast<uint32_t>(end - j);
    } else {
      --run;
    }
    cat_continuous_len_[j] = run;
  }

  // Lead bytes get their character index, continuation bytes keep kNoChar, and the end entry holds
  // the total character count.
  orig_b2c_.assign(original_.size() + 1, kNoChar);
  uint32_t original_chars = 0;
  for (size_t p = 0; p < original_.size(); ++p) {
    if ((static_cast<unsigned char>(original_[p]) & 0xC0) != 0x80) orig_b2c_[p] = original_chars++;
  }
  orig_b2c_[original_.size()] = original_chars;
}

// Scratch buffers are exchanged too, so their capacity moves with the content.
void InputBuffer::swap(InputBuffer& other) noexcept {
  std::swap(state_, other.state_);
  original_.swap(other.original_);
  modified_.swap(other.modified_);
  m2o_.swap(other.m2o_);
  chars_.swap(other.chars_);
  c2b_.swap(other.c2b_);
  b2c_.swap(other.b2c_);
  categories_.swap(other.categories_);
  can_bow_.swap(other.can_bow_);
  cat_continuous_len_.swap(other.cat_continuous_len_);
  orig_b2c_.swap(other.orig_b2c_);
  std::swap(edits_, other.edits_);
  scratch_modified_.swap(other.scratch_modified_);
  scratch_m2o_.swap(other.scratch_m2o_);
}

}  // namespace varezuzad::input_text
