/*
 * Builds result nodes from lattice nodes and merges runs of path nodes into one. ResultNode::oov
 * fills an OOV node's forms from its text. The joins concatenate their parts' forms;
 * concat_oov_nodes first tries to reuse a lattice node that covers the same characters. Both free
 * functions go through a PathJoiner, which keeps removed parts as a gap behind the joined node and
 * slides that gap with move_gap_to instead of shifting the rest of the path at each join.
 */
#include "analysis/result_node.h"

#include <algorithm>

#include "analysis/lattice.h"
#include "dic/lexicon_set.h"
#include "input_text/buffer.h"

namespace varezuzad::analysis {
namespace {

// Joined nodes carry connection ids 0xFFFF and cost 32767, the same markers that split parts get,
// and span from the first part's begin to the last part's end.
Node joined_node(uint32_t word_id, const ResultNode& first, const ResultNode& last) {
  Node n;
  n.word_id = word_id;
  n.begin = first.node.begin;
  n.end = last.node.end;
  n.left_id = ResultNode::kNoConnectionId;
  n.right_id = ResultNode::kNoConnectionId;
  n.cost = ResultNode::kJoinedCost;
  return n;
}

}  // namespace

ResultNode ResultNode::oov(const Node& node, int32_t total, uint16_t begin_byte, uint16_t end_byte, std::string_view text) {
  ResultNode r;
  r.node = node;
  r.total_cost = total;
  r.begin_byte = begin_byte;
  r.end_byte = end_byte;
  // The low 16 bits of an OOV word id are its POS id.
  r.info.pos_id = static_cast<uint16_t>(node.word_id & 0xFFFF);
  r.info.index_form_length = end_byte - begin_byte;
  // One copy of the text serves as headword, reading, normalized and dictionary form.
  const std::string s(text);
  r.strings = dic::StringsCache::filled(s, s, s, s);
  return r;
}

void ResultNode::write(std::ostream& out) const {
  out << node.begin << ' ' << node.end << ' ';
  write_word_id(out, node.word_id);
  out << ' ' << info.pos_id << ' ' << node.left_id << ' ' << node.right_id << ' ' << node.cost;
}

namespace {

// The node replacing `parts` with their concatenated forms (see concat_nodes).
Result<ResultNode> joined_parts(std::span<ResultNode> parts, std::optional<std::string_view> normalized_form,
                                const dic::LexiconSet& lexicon) {
  const ResultNode& first = parts.front();
  const ResultNode& last = parts.back();
  const size_t surface_bytes = last.end_byte - first.begin_byte;
  std::string headword, reading, normalized, dictionary;
  headword.reserve(surface_bytes);
  reading.reserve(surface_bytes);
  dictionary.reserve(surface_bytes);
  if (normalized_form) {
    normalized = *normalized_form;
  } else {
    normalized.reserve(surface_bytes);
  }
  uint16_t length = 0;
  for (ResultNode& part : parts) {
    VZ_ASSIGN_OR_RETURN(std::string_view h, part.headword(lexicon));
    headword += h;
    VZ_ASSIGN_OR_RETURN(std::string_view r, part.reading_form(lexicon));
    reading += r;
    VZ_ASSIGN_OR_RETURN(std::string_view d, part.dictionary_form(lexicon));
    dictionary += d;
    if (!normalized_form) {
      VZ_ASSIGN_OR_RETURN(std::string_view n, part.normalized_form(lexicon));
      normalized += n;
    }
    length = static_cast<uint16_t>(length + part.info.index_form_length);
  }
  // The joined node takes the first part's POS and the last part's total, the path cost up to its
  // end.
  const uint16_t pos_id = first.info.pos_id;
  ResultNode joined;
  joined.node = joined_node(Node::oov_word_id(pos_id), first, last);
  joined.total_cost = last.total_cost;
  joined.begin_byte = first.begin_byte;
  joined.end_byte = last.end_byte;
  joined.info.pos_id = pos_id;
  joined.info.index_form_length = length;
  joined.strings = dic::StringsCache::filled(std::move(headword), std::move(reading), std::move(normalized),
                                             std::move(dictionary));
  return joined;
}

// The node replacing `parts` (see concat_oov_nodes).
Result<ResultNode> joined_oov_parts(std::span<ResultNode> parts, uint16_t pos_id, const Lattice& lattice,
                                    const dic::LexiconSet& lexicon, const input_text::InputBuffer& input) {
  const ResultNode& first = parts.front();
  const ResultNode& last = parts.back();
  const uint16_t begin = first.node.begin;
  const uint16_t end = last.node.end;
  const uint16_t begin_byte = first.begin_byte;
  const uint16_t end_byte = last.end_byte;

  // A lattice node over exactly [begin, end) is preferred, and it keeps its own word id,
  // connection ids, cost and total.
  if (const std::optional<Lattice::NodeRef> match = lattice.cheapest_spanning(begin, end)) {
    const Node& found = lattice.node(*match);
    if (found.word_id != Node::kBosWordId && found.word_id != Node::kEosWordId) {
      const int32_t total = lattice.total(*match);
      if (found.is_oov()) return ResultNode::oov(found, total, begin_byte, end_byte, input.curr_slice_c(begin, end));
      // A dictionary node's entry is decoded here, and its forms are left to be resolved lazily.
      VZ_ASSIGN_OR_RETURN(dic::WordInfoData info, lexicon.word_info(dic::WordId(found.word_id), dic::InfoSubset{}));
      ResultNode joined;
      joined.node = found;
      joined.total_cost = total;
      joined.begin_byte = begin_byte;
      joined.end_byte = end_byte;
      joined.info = std::move(info);
      return joined;
    }
  }

  // Without such a node, the parts' headwords alone make all four forms of a new OOV node of
  // pos_id.
  std::string headword;
  headword.reserve(end_byte - begin_byte);
  uint16_t length = 0;
  for (ResultNode& part : parts) {
    VZ_ASSIGN_OR_RETURN(std::string_view h, part.headword(lexicon));
    headword += h;
    length = static_cast<uint16_t>(length + part.info.index_form_length);
  }
  ResultNode joined;
  joined.node = joined_node(Node::oov_word_id(pos_id), first, last);
  joined.total_cost = last.total_cost;
  joined.begin_byte = begin_byte;
  joined.end_byte = end_byte;
  joined.info.pos_id = pos_id;
  joined.info.index_form_length = length;
  joined.strings = dic::StringsCache::filled(headword, headword, headword, headword);
  return joined;
}

}  // namespace

Result<Path> concat_nodes(Path path, size_t b, size_t e, std::optional<std::string_view> normalized_form,
                          const dic::LexiconSet& lexicon) {
  // The free functions make a single join through a PathJoiner, so a single join and a series of
  // joins share one code path.
  PathJoiner joiner(std::move(path));
  VZ_RETURN_IF_ERROR(joiner.concat_nodes(b, e, normalized_form, lexicon));
  return joiner.take();
}

Result<Path> concat_oov_nodes(Path path, size_t b, size_t e, uint16_t pos_id, const Lattice& lattice,
                              const dic::LexiconSet& lexicon, const input_text::InputBuffer& input) {
  PathJoiner joiner(std::move(path));
  VZ_RETURN_IF_ERROR(joiner.concat_oov_nodes(b, e, pos_id, lattice, lexicon, input));
  return joiner.take();
}

Status PathJoiner::concat_nodes(size_t b, size_t e, std::optional<std::string_view> normalized_form,
                                const dic::LexiconSet& lexicon) {
  if (b >= e || e > size()) return fail(Error::invalid_range(b, e));
  // Moving the gap to e puts parts [0, e) side by side in storage, so parts(b, e) is one
  // contiguous span; a failure after this has moved only the gap, not the logical path.
  move_gap_to(e);
  VZ_ASSIGN_OR_RETURN(ResultNode joined, joined_parts(parts(b, e), normalized_form, lexicon));
  replace(b, e, std::move(joined));
  return {};
}

Status PathJoiner::concat_oov_nodes(size_t b, size_t e, uint16_t pos_id, const Lattice& lattice,
                                    const dic::LexiconSet& lexicon, const input_text::InputBuffer& input) {
  if (b >= e || e > size()) return fail(Error::invalid_range(b, e));
  move_gap_to(e);
  VZ_ASSIGN_OR_RETURN(ResultNode joined, joined_oov_parts(parts(b, e), pos_id, lattice, lexicon, input));
  replace(b, e, std::move(joined));
  return {};
}

Path PathJoiner::take() {
  // Putting the gap at the end and truncating drops the removed slots; the joiner is left empty.
  move_gap_to(size());
  path_.resize(size());
  gap_size_ = 0;
  return std::move(path_);
}

void PathJoiner::move_gap_to(size_t at) {
  // With no gap there is nothing to move, so only the position is recorded.
  if (gap_size_ == 0 || at == gap_start_) {
    gap_start_ = at;
    return;
  }
  const auto gap = static_cast<std::ptrdiff_t>(gap_size_);
  const auto first = path_.begin() + static_cast<std::ptrdiff_t>(std::min(at, gap_start_));
  const auto last = path_.begin() + static_cast<std::ptrdiff_t>(std::max(at, gap_start_));
  // Example: six slots with the gap at 2 and size 2 (slots 2 and 3 removed); moving it to 3 moves
  // slot 4 into slot 2, and slots 3 and 4 become the gap.
  if (at > gap_start_) {
    std::move(first + gap, last + gap, first);  // the parts after the gap come forward
  } else {
    std::move_backward(first, last, last + gap);  // the parts before the gap go behind it
  }
  gap_start_ = at;
}

void PathJoiner::replace(size_t b, size_t e, ResultNode joined) {
  // After move_gap_to(e) the old gap begins at slot e, so slots b+1 to e-1 join it. Joining [1, 3)
  // of five gapless nodes leaves gap_start_ 2 and gap_size_ 1, and logical index 2 then reads slot
  // 3.
  path_[b] = std::move(joined);
  gap_start_ = b + 1;
  gap_size_ += e - b - 1;
}

}  // namespace varezuzad::analysis
