/*
 * Runs one analysis over the tokenizer's input buffer, reusing its vectors from text to text.
 * do_tokenize lets the input-text plugins rewrite the text and builds it. It collects the
 * dictionary matches at each character position, then walks the positions in order, inserting
 * matched words and OOV candidates into the lattice, optionally across runs of white space. The
 * best path is then decoded, passed through each path-rewrite plugin and split for modes A and B.
 * reset or swap_result supplies the text first.
 */
#include "analysis/stateful_tokenizer.h"

#include <algorithm>
#include <iostream>

#include "analysis/split.h"

namespace varezuzad::analysis {
namespace {

// Sets the bit for the node's length in characters: begin 2 and end 5 give length 3, so bit 2. An
// empty node counts as length 1, and lengths of 64 or more share bit 63.
uint64_t length_bit(const Node& node) {
  const size_t length = node.end > node.begin ? size_t{node.end} - node.begin : 1;
  return uint64_t{1} << std::min<size_t>(length - 1, 63);
}

std::span<const uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace

StatefulTokenizer::StatefulTokenizer(AnalysisContext context, bool debug, SplitMode mode)
    : context_(std::move(context)), debug_(debug), mode_(mode), debug_out_(&std::cout) {}

// Empties the buffer and the previous result, then hands the buffer back for the caller to fill
// before do_tokenize.
input_text::InputBuffer& StatefulTokenizer::reset() {
  input_.reset();
  top_path_.clear();
  has_result_ = false;
  return input_;
}

// Exchanges buffer and path with the caller's; the path received is cleared, so only its storage
// is kept.
void StatefulTokenizer::swap_result(input_text::InputBuffer& input, Path& path) {
  input_.swap(input);
  top_path_.swap(path);
  top_path_.clear();
  has_result_ = false;
}

Status StatefulTokenizer::do_tokenize() {
  top_path_.clear();
  has_result_ = false;
  VZ_RETURN_IF_ERROR(input_.start_build());
  for (const plugin::InputTextPlugin* p : context_.input_text) VZ_RETURN_IF_ERROR(p->rewrite(input_));
  input_.build(*context_.categories);

  // Empty text finishes with an empty path before the lattice is touched.
  if (input_.current().empty()) {
    has_result_ = true;
    return {};
  }
  if (debug_) *debug_out_ << "=== Input dump:\n" << input_.current() << "\n";

  const size_t n = input_.char_count();
  lattice_.reset(n);
  VZ_RETURN_IF_ERROR(lookup_all(n));
  if (!whole_text_candidates_) {
    // Without whole-text candidates, dictionary words that start at position 0 and end at the last
    // byte are dropped before any of them enters the lattice.
    std::erase_if(matches_[0], [end = input_.current().size()](const Match& m) { return m.end_byte == end; });
  }
  VZ_RETURN_IF_ERROR(context_.connect_across_spaces ? fill_lattice<true>(n) : fill_lattice<false>(n));
  VZ_RETURN_IF_ERROR(lattice_.connect_eos(*context_.grammar));
  if (debug_) {
    *debug_out_ << "=== Lattice dump:\n";
    lattice_.dump(*debug_out_, input_, *context_.grammar, *context_.lexicon);
  }

  VZ_RETURN_IF_ERROR(build_path());
  if (debug_) {
    *debug_out_ << "=== Before Rewriting:\n";
    dump_path(*debug_out_);
  }
  // Each plugin takes the path by value and its result replaces it; the first error stops the
  // analysis.
  for (const plugin::PathRewritePlugin* p : context_.path_rewrite) {
    VZ_ASSIGN_OR_RETURN(top_path_, p->rewrite(input_, std::move(top_path_), lattice_, *context_.lexicon));
  }
  VZ_RETURN_IF_ERROR(split_path());
  if (debug_) {
    *debug_out_ << "=== After Rewriting:\n";
    dump_path(*debug_out_);
    *debug_out_ << "===\n";
  }
  has_result_ = true;
  return {};
}

Status StatefulTokenizer::lookup_all(size_t n) {
  if (matches_.size() < n) matches_.resize(n);
  for (size_t i = 0; i < n; ++i) matches_[i].clear();

  const std::span<const uint8_t> text = bytes_of(input_.current());
  const std::span<const uint32_t> c2b = input_.c2b();
  const dic::LexiconSet& set = *context_.lexicon;
  // Lexicons are visited from last to first, so at each position the matches of later lexicons
  // come first in the list.
  for (size_t d = set.size(); d-- > 0;) {
    const dic::Lexicon& lexicon = set.lexicon(d);
    const uint64_t* params = lexicon.params().words().data();
    for (size_t i = 0; i < n; ++i) {
      std::vector<Match>& out = matches_[i];
      VZ_RETURN_IF_ERROR(lexicon.for_each_match(text, c2b[i], [&](uint32_t word_id, uint32_t end) {
        out.push_back(Match{end, word_id});
        // The lattice reads the word's parameters soon; start fetching them now.
        __builtin_prefetch(params + dic::WordId(word_id).word_pointer());
      }));
    }
  }
  return {};
}

// Instantiated once with bridges over white space and once without, so that an analysis
// without them runs the loop it always ran.
template <bool kBridges>
Status StatefulTokenizer::fill_lattice(size_t n) {
  const size_t text_length = input_.current().size();
  const dic::LexiconSet& set = *context_.lexicon;
  const dic::Grammar& grammar = *context_.grammar;
  // With bridges: the start of the run of white space that position i is in or follows.
  size_t space_start = 0;
  bool in_space = false;
  for (size_t i = 0; i < n; ++i) {
    // Where the predecessors of the words beginning at i end: after a run of white space that
    // the lattice bridges, where the run begins.
    size_t from = i;
    if constexpr (kBridges) {
      const bool space = (input_.cat_of(i).bits & dic::CategoryType::kSpace) != 0;
      // Entering a run of white space records where it starts. Leaving the run asks the lattice to
      // bridge it; when it does, the words here connect at the run's start.
      if (space && !in_space) {
        space_start = i;
      } else if (!space && in_space && lattice_.bridge(space_start, i)) {
        from = space_start;
      }
      in_space = space;
    }
    // Nothing ends at i, so no word beginning there can connect; its matches and OOV candidates
    // are skipped.
    if (!lattice_.has_previous(i)) continue;
    // oov_nodes_ first collects this position's dictionary nodes, so the providers receive them;
    // each provider's own nodes lie past the size before its call.
    oov_nodes_.clear();
    uint64_t other_words = 0;
    for (const Match& m : matches_[i]) {
      // A match ending where a word may not begin is ignored, unless it ends at the end of the
      // text.
      if (m.end_byte != text_length && !input_.can_bow(m.end_byte)) continue;
      const dic::WordParam params = set.word_params_unchecked(dic::WordId(m.word_id));
      Node node;
      node.word_id = m.word_id;
      node.begin = static_cast<uint16_t>(i);
      node.end = static_cast<uint16_t>(input_.byte_to_char(m.end_byte));
      node.left_id = params.left_id;
      node.right_id = params.right_id;
      node.cost = params.cost;
      oov_nodes_.push_back(node);
      if constexpr (kBridges) {
        lattice_.insert_from(from, node, grammar);
      } else {
        lattice_.insert(node, grammar);
      }
      other_words |= length_bit(node);
    }
    VZ_RETURN_IF_ERROR(oov_step<kBridges>(i, from, other_words));
  }
  if constexpr (kBridges) {
    // Text that ends in white space is bridged to the end, for the end-of-sentence connection.
    if (in_space) lattice_.bridge(space_start, n);
  }
  return {};
}

template <bool kBridges>
Status StatefulTokenizer::oov_step(size_t position, size_t from, uint64_t& other_words) {
  const dic::Grammar& grammar = *context_.grammar;
  const uint32_t here = input_.cat_of(position).bits;
  // Providers are asked only where this character may begin an unknown word and the previous
  // character may end one.
  const bool may_begin = (here & dic::CategoryType::kNoOovBow) == 0 &&
                         (position == 0 || (input_.cat_of(position - 1).bits & dic::CategoryType::kNoOovEow) == 0);
  // A provider node is expected to begin here; one that does not connects where it begins.
  const auto insert = [&](const Node& node) {
    if constexpr (kBridges) {
      lattice_.insert_from(node.begin == position ? from : lattice_.connect_position(node.begin), node, grammar);
    } else {
      lattice_.insert(node, grammar);
    }
  };
  if (may_begin) {
    for (const plugin::OovProviderPlugin* provider : context_.oov) {
      const size_t before = oov_nodes_.size();
      VZ_ASSIGN_OR_RETURN(size_t added, provider->provide_oov(input_, position, other_words, oov_nodes_));
      (void)added;  // the list itself says what was appended
      VZ_RETURN_IF_ERROR(check_provided(before));
      // Whole-text nodes are dropped before insertion, and length bits are added at once, so a
      // later provider sees the earlier providers' words in other_words.
      drop_whole_text_oov(before);
      for (size_t k = before; k < oov_nodes_.size(); ++k) {
        insert(oov_nodes_[k]);
        other_words |= length_bit(oov_nodes_[k]);
      }
    }
  }
  // When no word begins here, the last provider is asked again with other_words 0, even where
  // may_begin was false; having no provider, or getting no candidate, fails as disconnected.
  if (other_words != 0) return {};
  if (context_.oov.empty()) return fail(Error::simple(ErrorKind::EosBosDisconnect));
  const size_t before = oov_nodes_.size();
  VZ_RETURN_IF_ERROR(context_.oov.back()->provide_oov(input_, position, 0, oov_nodes_));
  if (oov_nodes_.size() == before) return fail(Error::simple(ErrorKind::EosBosDisconnect));
  VZ_RETURN_IF_ERROR(check_provided(before));
  drop_whole_text_oov(before);
  for (size_t k = before; k < oov_nodes_.size(); ++k) insert(oov_nodes_[k]);
  return {};
}

// A provider's node must lie inside the text: the lattice indexes its positions by it.
Status StatefulTokenizer::check_provided(size_t from) const {
  // A zero-length node passes; only a reversed range or an end past the last character fails.
  const size_t n = input_.char_count();
  for (size_t k = from; k < oov_nodes_.size(); ++k) {
    const Node& node = oov_nodes_[k];
    if (node.begin > node.end || node.end > n) return fail(Error::invalid_range(node.begin, node.end));
  }
  return {};
}

void StatefulTokenizer::drop_whole_text_oov(size_t from) {
  if (whole_text_candidates_) return;
  // Only nodes appended since `from` that span characters 0 to n, the whole text, are removed.
  const auto whole = [n = input_.char_count()](const Node& node) { return node.begin == 0 && node.end == n; };
  oov_nodes_.erase(std::remove_if(oov_nodes_.begin() + static_cast<std::ptrdiff_t>(from), oov_nodes_.end(), whole),
                   oov_nodes_.end());
}

namespace {
constexpr uint32_t kHeaderFields = dic::InfoSubset::kPosId | dic::InfoSubset::kSurface | dic::InfoSubset::kReadingForm |
                                   dic::InfoSubset::kNormalizedForm | dic::InfoSubset::kDictionaryForm |
                                   dic::InfoSubset::kIndexFormLength;
}  // namespace

Status StatefulTokenizer::build_path() {
  lattice_.fill_top_path(refs_);
  top_path_.clear();
  top_path_.reserve(refs_.size());
  for (const Lattice::NodeRef ref : refs_) {
    const Node& node = lattice_.node(ref);
    const int32_t total = lattice_.total(ref);
    const auto begin_byte = static_cast<uint16_t>(input_.char_to_byte(node.begin));
    const auto end_byte = static_cast<uint16_t>(input_.char_to_byte(node.end));
    if (node.is_oov()) {
      top_path_.push_back(ResultNode::oov(node, total, begin_byte, end_byte, input_.curr_slice_c(node.begin, node.end)));
      continue;
    }
    // Decoded straight into the path. The header's scalar fields cost nothing more to read, and
    // the path-rewrite plugins and lazy forms rely on the form ids and string pointers.
    ResultNode& r = top_path_.emplace_back();
    if (auto st = context_.lexicon->word_info_into(dic::WordId(node.word_id), dic::InfoSubset{subset_.bits | kHeaderFields},
                                                   r.info);
        !st) {
      // A failed decode removes the half-filled node, leaving the path with the nodes before it.
      top_path_.pop_back();
      return st;
    }
    r.node = node;
    r.total_cost = total;
    r.begin_byte = begin_byte;
    r.end_byte = end_byte;
  }
  return {};
}

Status StatefulTokenizer::split_path() {
  if (mode_ == SplitMode::C) return {};
  // When no node has a list of two or more words, the path is kept as it is, without copying it
  // into scratch_path_.
  const bool any = std::any_of(top_path_.begin(), top_path_.end(), [&](const ResultNode& r) {
    return (mode_ == SplitMode::A ? r.info.splits_a : r.info.splits_b).size() >= 2;
  });
  if (!any) return {};
  scratch_path_.clear();
  for (ResultNode& r : top_path_) {
    const std::vector<uint32_t>& list = mode_ == SplitMode::A ? r.info.splits_a : r.info.splits_b;
    if (list.size() < 2) {
      scratch_path_.push_back(std::move(r));
      continue;
    }
    VZ_RETURN_IF_ERROR(append_split_parts(r, list, *context_.lexicon, subset_, input_, scratch_path_));
  }
  // The swap keeps both vectors' storage for the next text; scratch_path_ then holds only
  // moved-from nodes and is cleared.
  top_path_.swap(scratch_path_);
  scratch_path_.clear();
  return {};
}

void StatefulTokenizer::dump_path(std::ostream& out) const {
  for (size_t i = 0; i < top_path_.size(); ++i) {
    out << i << ": ";
    top_path_[i].write(out);
    out << '\n';
  }
}

}  // namespace varezuzad::analysis
