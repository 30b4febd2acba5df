#include "analysis/lattice.h"

#include <algorithm>

#include "dic/grammar.h"
#include "dic/lexicon_set.h"
#include "input_text/buffer.h"

namespace varezuzad::analysis {
namespace {

constexpr size_t kInitialPositionCapacity = 16;

}  // namespace

void write_word_id(std::ostream& out, uint32_t word_id) {
  const int64_t dictionary_id = word_id >= Node::kOovWordIdBase ? -1 : int64_t{word_id >> 28};
  out << '(' << dictionary_id << ", " << (word_id & 0x0FFFFFFF) << ')';
}

void Lattice::reset(size_t n) {
  const size_t count = n + 1;
  for (size_t i = 0; i < std::min(count, ends_.size()); ++i) {
    ends_[i].clear();
    nodes_[i].clear();
    prev_[i].clear();
  }
  while (ends_.size() < count) {
    ends_.emplace_back().reserve(kInitialPositionCapacity);
    nodes_.emplace_back().reserve(kInitialPositionCapacity);
    prev_.emplace_back().reserve(kInitialPositionCapacity);
  }
  size_ = count;
  ends_[0].push_back(End{0, 0});
  bridges_.clear();
  max_right_id_ = 0;
  eos_connected_ = false;
  eos_prev_ = {kNoPrev, kNoPrev};
  eos_total_ = kUnconnected;
}

int32_t Lattice::best_predecessor_checked(const End* ends, size_t count, int16_t cost,
                                          const dic::ConnectionMatrix& matrix, size_t row, uint16_t& best_index) {
  const int16_t* costs = matrix.costs().data();
  const size_t cost_count = matrix.costs().size();
  int32_t best = kUnconnected;
  for (size_t i = 0; i < count; ++i) {
    const End e = ends[i];
    if (e.total == kUnconnected) continue;
    const size_t index = row + e.right_id;
    const int32_t connect = index < cost_count ? costs[index] : dic::ConnectionMatrix::kOutOfMatrixCost;
    const int32_t total = wrapping_add(wrapping_add(e.total, cost), connect);
    if (total < best) {
      best = total;
      best_index = static_cast<uint16_t>(i);
    }
  }
  return best;
}

std::optional<size_t> Lattice::cheapest_spanning(size_t begin, size_t end) const {
  std::optional<size_t> match;
  const std::vector<Node>& candidates = nodes_[end];
  for (size_t i = 0; i < candidates.size(); ++i) {
    if (candidates[i].begin != begin) continue;
    if (!match || candidates[i].cost < candidates[*match].cost) match = i;
  }
  return match;
}

bool Lattice::bridge(size_t from, size_t to) {
  if (from >= to || to >= size_ || (!bridges_.empty() && to <= bridges_.back().to)) return false;
  const std::vector<Node>& nodes = nodes_[to];
  const std::vector<End>& ends = ends_[to];
  uint16_t filler = kNoPrev;
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].begin < from || ends[i].total == kUnconnected) continue;
    if (filler != kNoPrev && ends[i].total >= ends[filler].total) continue;
    if (spans_from(NodeRef{static_cast<uint16_t>(to), static_cast<uint16_t>(i)}, from)) {
      filler = static_cast<uint16_t>(i);
    }
  }
  if (filler == kNoPrev) return false;
  bridges_.push_back(Bridge{static_cast<uint16_t>(from), static_cast<uint16_t>(to),
                            NodeRef{static_cast<uint16_t>(to), filler}});
  return true;
}

bool Lattice::spans_from(NodeRef at, size_t from) const {
  while (true) {
    const size_t begin = nodes_[at.position][at.index].begin;
    if (begin == from) return true;
    const Prev p = prev_[at.position][at.index];
    // A predecessor must end where the node begins: a chain that crosses another bridge or
    // leaves the stretch is no cover of it.
    if (begin < from || p.position != begin) return false;
    at = {p.position, p.index};
  }
}

void Lattice::push_filler(const Bridge& bridge, std::vector<NodeRef>& out) const {
  NodeRef at = bridge.filler;
  while (true) {
    out.push_back(at);
    if (nodes_[at.position][at.index].begin == bridge.from) return;
    const Prev p = prev_[at.position][at.index];
    at = {p.position, p.index};
  }
}

const Lattice::Bridge* Lattice::bridge_ending_at(size_t to) const {
  const auto it = std::lower_bound(bridges_.begin(), bridges_.end(), to,
                                   [](const Bridge& b, size_t position) { return b.to < position; });
  return it != bridges_.end() && it->to == to ? &*it : nullptr;
}

size_t Lattice::connect_position(size_t position) const {
  const Bridge* b = bridge_ending_at(position);
  return b != nullptr ? b->from : position;
}

Status Lattice::connect_eos(const dic::Grammar& grammar) {
  const size_t last = size_ - 1;
  const Bridge* trailing = bridge_ending_at(last);
  const size_t from = trailing != nullptr ? trailing->from : last;
  int32_t best = kUnconnected;
  uint16_t best_index = kNoPrev;
  // Position 0 holds BOS itself, which is no word: an empty lattice has no path, but a text
  // that is one bridged stretch is its filler alone.
  if (last > 0 && (from > 0 || trailing != nullptr)) {
    const std::vector<End>& candidates = ends_[from];
    for (size_t i = 0; i < candidates.size(); ++i) {
      if (candidates[i].total == kUnconnected) continue;
      const int32_t cost = wrapping_add(candidates[i].total, grammar.connect_cost(candidates[i].right_id, 0));
      if (cost < best) {
        best = cost;
        best_index = static_cast<uint16_t>(i);
      }
    }
  }
  if (best_index == kNoPrev) return fail(Error::simple(ErrorKind::EosBosDisconnect));
  eos_connected_ = true;
  eos_prev_ = {static_cast<uint16_t>(from), best_index};
  eos_total_ = best;
  return {};
}

void Lattice::fill_top_path(std::vector<NodeRef>& out) const {
  out.clear();
  if (!eos_connected_) return;
  // Walking back from EOS: `end` is where the part of the path already collected begins; a
  // predecessor ending before it stands on the far side of a bridge.
  size_t end = size_ - 1;
  NodeRef at = eos_prev_;
  while (at.position != kNoPrev) {
    if (at.position != end) {
      const Bridge* b = bridge_ending_at(end);
      if (b != nullptr) push_filler(*b, out);
    }
    if (at.position == 0) break;
    out.push_back(at);
    end = nodes_[at.position][at.index].begin;
    const Prev p = prev_[at.position][at.index];
    at = {p.position, p.index};
  }
  std::reverse(out.begin(), out.end());
}

void Lattice::dump(std::ostream& out, const input_text::InputBuffer& input, const dic::Grammar& grammar,
                   const dic::LexiconSet& lexicon) const {
  size_t counter = 0;
  for (size_t position = size_; position-- > 0;) {
    for (const Node& node : nodes_[position]) {
      out << counter++ << ": " << node.begin << ' ' << node.end << ' ';
      const bool boundary = node.word_id == Node::kBosWordId || node.word_id == Node::kEosWordId;
      if (boundary) {
        out << "(null)";
      } else if (node.is_oov()) {
        out << input.curr_slice_c(node.begin, node.end);
      } else {
        out << input.orig_slice_c(node.begin, node.end);
      }
      write_word_id(out, node.word_id);
      out << ' ';
      if (boundary) {
        out << "BOS/EOS";
      } else {
        int64_t pos_id = node.is_oov() ? int64_t{node.word_id & 0xFFFF} : -1;
        if (!node.is_oov()) {
          auto info = lexicon.word_info(dic::WordId(node.word_id), dic::InfoSubset{dic::InfoSubset::kPosId});
          if (info) pos_id = info->pos_id;
        }
        if (pos_id >= 0 && static_cast<size_t>(pos_id) < grammar.pos_count()) {
          const dic::PosEntry& pos = grammar.pos(static_cast<uint16_t>(pos_id));
          for (size_t k = 0; k < pos.size(); ++k) out << (k ? ", " : "") << pos[k];
        } else {
          out << "*";
        }
      }
      out << ' ' << node.left_id << ' ' << node.right_id << ' ' << node.cost << ':';
      for (const End& e : ends_[connect_position(node.begin)]) {
        out << ' ' << grammar.connect_cost(e.right_id, node.left_id);
      }
      out << '\n';
    }
  }
}

}  // namespace varezuzad::analysis
