// MorphemeList: the result of an analysis handed to a caller — the path of result nodes plus
// the input buffer they refer to — with every morpheme attribute computed on demand (positions
// in the original text, surface, entry fields, lazily resolved forms), splitting into shorter
// units, and the dictionary lookup behind Dictionary.lookup.
//
// The input buffer is shared between the list and the morphemes handed out from it; a borrow
// counter marks when morphemes are reading it, and refilling the list while it is borrowed
// fails with MorphemeListBorrowed instead of pulling the text from under them.
//
// Thread-safety: one thread at a time; the borrow counter detects overlapping use, it does
// not lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "analysis/analysis_context.h"
#include "analysis/result_node.h"
#include "analysis/split_mode.h"
#include "analysis/stateful_tokenizer.h"
#include "dic/grammar.h"
#include "dic/word_info/info_subset.h"
#include "input_text/buffer.h"
#include "util/error.h"

namespace varezuzad::analysis {

// The input buffer of a list, shared with its morphemes.
struct SharedInput {
  input_text::InputBuffer buffer;
  std::atomic<int> borrows{0};
};

// Holds a borrow of a list's input buffer for as long as it lives.
class InputBorrow {
 public:
  explicit InputBorrow(std::shared_ptr<SharedInput> input) : input_(std::move(input)) { ++input_->borrows; }
  ~InputBorrow() {
    if (input_) --input_->borrows;
  }
  InputBorrow(InputBorrow&& other) noexcept = default;
  InputBorrow(const InputBorrow&) = delete;
  InputBorrow& operator=(const InputBorrow&) = delete;
  InputBorrow& operator=(InputBorrow&&) = delete;
  const input_text::InputBuffer& buffer() const { return input_->buffer; }

 private:
  std::shared_ptr<SharedInput> input_;
};

class MorphemeList {
 public:
  explicit MorphemeList(AnalysisContext context);

  // Takes the tokenizer's result by swapping buffers (the tokenizer reuses the list's old
  // ones) and its subset. MorphemeListBorrowed while the input buffer is borrowed.
  Status collect_results(StatefulTokenizer& tokenizer);

  size_t size() const { return path_.size(); }
  const Path& path() const { return path_; }
  Path& mutable_path() { return path_; }
  const input_text::InputBuffer& input() const { return input_->buffer; }
  const std::shared_ptr<SharedInput>& shared_input() const { return input_; }
  InputBorrow borrow() const { return InputBorrow(input_); }
  dic::InfoSubset subset() const { return subset_; }
  const AnalysisContext& context() const { return context_; }

  // --- Per morpheme (index < size()) -----------------------------------------------------
  // Character and byte offsets in the original text.
  size_t begin(size_t i) const { return input().to_orig_char_idx(path_[i].node.begin); }
  size_t end(size_t i) const { return input().to_orig_char_idx(path_[i].node.end); }
  size_t begin_byte(size_t i) const { return input().to_orig_byte_idx(path_[i].begin_byte); }
  size_t end_byte(size_t i) const { return input().to_orig_byte_idx(path_[i].end_byte); }
  std::string_view surface(size_t i) const;

  uint32_t word_id(size_t i) const { return path_[i].node.word_id; }
  // -1 for OOV words.
  int32_t dictionary_id(size_t i) const;
  bool is_oov(size_t i) const { return path_[i].node.word_id > 0xEFFFFFFF; }
  uint16_t pos_id(size_t i) const { return path_[i].info.pos_id; }
  const dic::PosEntry& part_of_speech(size_t i) const { return context_.grammar->pos(pos_id(i)); }

  Result<std::string_view> headword(size_t i) { return path_[i].headword(*context_.lexicon); }
  Result<std::string_view> reading_form(size_t i) { return path_[i].reading_form(*context_.lexicon); }
  Result<std::string_view> normalized_form(size_t i) { return path_[i].normalized_form(*context_.lexicon); }
  Result<std::string_view> dictionary_form(size_t i) { return path_[i].dictionary_form(*context_.lexicon); }

  // Total cost at the last morpheme minus total cost at the first; 0 for an empty list. The
  // difference is clamped to the 32-bit range.
  int32_t get_internal_cost() const;

  // Appends the parts of morpheme `index` for mode A or B. False (out untouched) for mode C
  // or an empty split list; an unreadable split word fails.
  Result<bool> split_into(SplitMode mode, size_t index, Path& out) const;

  // The entry of the morpheme's dictionary form (or normalized form) as a standalone node;
  // nullopt when the form is the morpheme itself (its own id, or an OOV word).
  Result<std::optional<ResultNode>> dictionary_form_node(size_t i) const;
  Result<std::optional<ResultNode>> normalized_form_node(size_t i) const;

  // Resets the list to the entries indexed under the normalized `text` (whole-text matches of
  // every dictionary, newest first); returns how many were appended. The list's original text
  // becomes the normalized text. The caller holds exclusive use of the list.
  Result<size_t> lookup_into(std::string_view text, dic::InfoSubset subset);

 private:
  Result<std::optional<ResultNode>> form_node(size_t i, uint32_t form_word_id) const;
  Result<size_t> lookup_words(std::string_view text, dic::InfoSubset subset);

  AnalysisContext context_;
  std::shared_ptr<SharedInput> input_;
  Path path_;
  dic::InfoSubset subset_{dic::InfoSubset::kAll};
};

}  // namespace varezuzad::analysis
