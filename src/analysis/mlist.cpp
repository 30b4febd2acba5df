/*
 * Turns analysis results into a caller-facing list. collect_results takes a tokenizer's result by
 * swapping buffers, and the per-morpheme accessors map node positions back to the original text
 * through the shared input buffer. The form and split lookups read further entries from the
 * lexicon set using the list's subset. lookup_into fills the list with whole-text dictionary
 * matches without running the tokenizer and leaves it empty on failure.
 */
#include "analysis/mlist.h"

#include <algorithm>
#include <cstdint>

#include "analysis/split.h"
#include "dic/lexicon_set.h"

namespace varezuzad::analysis {

MorphemeList::MorphemeList(AnalysisContext context)
    : context_(std::move(context)), input_(std::make_shared<SharedInput>()) {}

Status MorphemeList::collect_results(StatefulTokenizer& tokenizer) {
  // Refilling while morphemes hold an InputBorrow would change the text under them, so this fails
  // and leaves both the list and the tokenizer unchanged.
  if (input_->borrows.load() != 0) return fail(Error::simple(ErrorKind::MorphemeListBorrowed));
  subset_ = tokenizer.subset();
  tokenizer.swap_result(input_->buffer, path_);
  return {};
}

std::string_view MorphemeList::surface(size_t i) const {
  const size_t b = begin_byte(i);
  return input().original().substr(b, end_byte(i) - b);
}

int32_t MorphemeList::dictionary_id(size_t i) const {
  const uint32_t id = path_[i].node.word_id;
  // The top 4 bits of a dictionary word id select the dictionary.
  return id >= Node::kOovWordIdBase ? -1 : static_cast<int32_t>(id >> 28);
}

int32_t MorphemeList::get_internal_cost() const {
  if (path_.empty()) return 0;
  // Totals from extreme word costs may lie at both ends of the 32-bit range.
  const int64_t cost = int64_t{path_.back().total_cost} - path_.front().total_cost;
  // E.g. totals INT32_MIN and INT32_MAX differ by 2^32−1, which is clamped to INT32_MAX.
  return static_cast<int32_t>(std::clamp<int64_t>(cost, INT32_MIN, INT32_MAX));
}

Result<bool> MorphemeList::split_into(SplitMode mode, size_t index, Path& out) const {
  if (mode == SplitMode::C) return false;
  const ResultNode& morpheme = path_[index];
  const std::vector<uint32_t>& list = mode == SplitMode::A ? morpheme.info.splits_a : morpheme.info.splits_b;
  if (list.empty()) return false;
  VZ_RETURN_IF_ERROR(append_split_parts(morpheme, list, *context_.lexicon, subset_, input(), out));
  return true;
}

Result<std::optional<ResultNode>> MorphemeList::form_node(size_t i, uint32_t form_word_id) const {
  const ResultNode& morpheme = path_[i];
  // Form ids at or above kOovWordIdBase have no lexicon entry to read.
  if (morpheme.is_oov() || form_word_id == morpheme.node.word_id || form_word_id >= Node::kOovWordIdBase) {
    return std::optional<ResultNode>{};
  }
  // The caller's subset plus the surface, so the standalone node carries its own text.
  const dic::InfoSubset wanted = dic::InfoSubset{subset_.bits | dic::InfoSubset::kSurface}.widened();
  VZ_ASSIGN_OR_RETURN(dic::WordInfoData info, context_.lexicon->word_info(dic::WordId(form_word_id), wanted));
  ResultNode r;
  r.node.word_id = form_word_id;
  r.info = std::move(info);
  return std::optional<ResultNode>(std::move(r));
}

Result<std::optional<ResultNode>> MorphemeList::dictionary_form_node(size_t i) const {
  return form_node(i, path_[i].info.dictionary_form_word_id);
}

Result<std::optional<ResultNode>> MorphemeList::normalized_form_node(size_t i) const {
  return form_node(i, path_[i].info.normalized_form_word_id);
}

Result<size_t> MorphemeList::lookup_into(std::string_view text, dic::InfoSubset subset) {
  auto found = lookup_words(text, subset);
  // A failed lookup leaves no partial result behind.
  if (!found) path_.clear();
  return found;
}

Result<size_t> MorphemeList::lookup_words(std::string_view text, dic::InfoSubset subset) {
  input_text::InputBuffer& buffer = input_->buffer;
  buffer.reset();
  buffer.push_str(text);
  VZ_RETURN_IF_ERROR(buffer.start_build());
  for (const plugin::InputTextPlugin* p : context_.input_text) VZ_RETURN_IF_ERROR(p->rewrite(buffer));
  buffer.build(*context_.categories);
  // The first pass runs the input-text plugins only to obtain the normalized text; it is copied
  // because the buffer is reset next.
  const std::string normalized(buffer.current());

  // The second pass rebuilds from the normalized text without plugins, making it the buffer's
  // original text, against which each entry's positions and surface are read.
  buffer.reset();
  buffer.push_str(normalized);
  VZ_RETURN_IF_ERROR(buffer.start_build());
  buffer.build(*context_.categories);

  path_.clear();
  subset_ = subset;
  const std::span<const uint8_t> bytes{reinterpret_cast<const uint8_t*>(normalized.data()), normalized.size()};
  const auto chars = static_cast<uint16_t>(buffer.char_count());
  const dic::LexiconSet& set = *context_.lexicon;
  // Dictionaries are walked from the last to the first, so the newest dictionary's entries come
  // first.
  for (size_t d = set.size(); d-- > 0;) {
    dic::Lexicon::Lookup walk = set.lexicon(d).prefix_lookup(bytes, 0);
    dic::LexiconMatch m;
    while (true) {
      VZ_ASSIGN_OR_RETURN(bool more, walk.next(m));
      if (!more) break;
      // Prefix matches shorter than the whole normalized text are skipped.
      if (m.end != normalized.size()) continue;
      VZ_ASSIGN_OR_RETURN(dic::WordInfoData info, set.word_info(dic::WordId(m.word_id), subset));
      ResultNode& r = path_.emplace_back();
      r.node.word_id = m.word_id;
      r.node.end = chars;
      r.end_byte = static_cast<uint16_t>(normalized.size());
      r.info = std::move(info);
    }
  }
  return path_.size();
}

}  // namespace varezuzad::analysis
