/*
 * Builds the lattice of each text by appending nodes whose best predecessor is chosen as they
 * arrive. insert_from reuses the Predecessors gathered by prepare while neither the position nor
 * its entry count has changed. When those totals sit too near the 32-bit limits, insert_scanning
 * prices every entry in wrapping arithmetic instead. bridge records stretches that a chain of
 * filler nodes covers exactly, connect_eos then picks the predecessor of EOS, and fill_top_path
 * walks best predecessors back from it, splicing in the filler of each bridge it crosses. reset
 * starts every text anew.
 */
#include "analysis/lattice.h"

#include <algorithm>

#include "dic/grammar.h"
#include "dic/lexicon_set.h"
#include "input_text/buffer.h"

namespace varezuzad::analysis {
// The top 4 bits give the dictionary id and the low 28 bits the word pointer; ids at or above
// kOovWordIdBase print dictionary -1.
void write_word_id(std::ostream& out, uint32_t word_id) {
  const int64_t dictionary_id = word_id >= Node::kOovWordIdBase ? -1 : int64_t{word_id >> 28};
  out << '(' << dictionary_id << ", " << (word_id & 0x0FFFFFFF) << ')';
}

void Lattice::reset(size_t n) {
  entries_.clear();
  // BOS is entry 0 (kBos) with total 0, but no position chain lists it; for_each_ending_at adds it
  // explicitly at position 0.
  entries_.push_back(Entry{Node{Node::kBosWordId, 0, 0, 0, 0, 0}, 0, kNoNode, kNoNode});
  positions_.assign(n + 1, Position{});
  bridges_.clear();
  // Invalidates the cache, so the first insertion of the new text gathers predecessors even when
  // its position and count match the old ones.
  prepared_from_ = SIZE_MAX;
  prepared_count_ = 0;
  eos_connected_ = false;
  eos_prev_ = kNoNode;
  eos_total_ = kUnconnected;
}

void Lattice::prepare(size_t from) {
  predecessors_.clear(positions_[from].count + 1);
  for_each_ending_at(from, [&](NodeRef ref) {
    const Entry& e = entries_[ref];
    predecessors_.add(e.total, e.node.right_id, ref);
  });
  // Remembering the count lets insert_from notice entries appended at `from` since this gathering
  // and gather again.
  prepared_from_ = from;
  prepared_count_ = positions_[from].count;
}

void Lattice::insert_scanning(size_t from, const Node& node, const dic::ConnectionMatrix& matrix) {
  int32_t best = kUnconnected;
  NodeRef best_ref = kNoNode;
  for_each_ending_at(from, [&](NodeRef ref) {
    const Entry& e = entries_[ref];
    // Adding to the kUnconnected sentinel would wrap to a negative total that would wrongly win,
    // so such entries are skipped.
    if (e.total == kUnconnected) return;
    const int32_t total =
        wrapping_add(wrapping_add(e.total, node.cost), matrix.connect_cost(e.node.right_id, node.left_id));
    // Strictly smaller, so among equal totals the earliest inserted entry keeps the choice.
    if (total < best) {
      best = total;
      best_ref = ref;
    }
  });
  append(node, best, best_ref);
}

std::optional<Lattice::NodeRef> Lattice::cheapest_spanning(size_t begin, size_t end) const {
  std::optional<NodeRef> match;
  for (NodeRef ref = positions_[end].first; ref != kNoNode; ref = entries_[ref].next) {
    const Node& candidate = entries_[ref].node;
    if (candidate.begin != begin) continue;
    if (!match || candidate.cost < entries_[*match].node.cost) match = ref;
  }
  return match;
}

bool Lattice::bridge(size_t from, size_t to) {
  // Rejects empty or reversed stretches, an end past the last position, and any `to` not beyond
  // the last bridge's, which keeps bridges_ sorted for bridge_ending_at's binary search.
  if (from >= to || to >= positions_.size() || (!bridges_.empty() && to <= bridges_.back().to)) return false;
  NodeRef filler = kNoNode;
  for (NodeRef ref = positions_[to].first; ref != kNoNode; ref = entries_[ref].next) {
    const Entry& e = entries_[ref];
    // A node beginning before `from` sticks out of the stretch, and an unconnected one has no
    // predecessor chain to follow.
    if (e.node.begin < from || e.total == kUnconnected) continue;
    if (filler != kNoNode && e.total >= entries_[filler].total) continue;
    if (spans_from(ref, from)) filler = ref;
  }
  if (filler == kNoNode) return false;
  bridges_.push_back(Bridge{static_cast<uint32_t>(from), static_cast<uint32_t>(to), filler});
  return true;
}

bool Lattice::spans_from(NodeRef at, size_t from) const {
  while (true) {
    const size_t begin = entries_[at].node.begin;
    // E.g. with from 3, a node [5,7) whose best predecessor spans [3,5) returns true; a
    // predecessor ending at 4 instead breaks the chain.
    if (begin == from) return true;
    const NodeRef p = entries_[at].prev;
    // A predecessor must end where the node begins: a chain that crosses another bridge or
    // leaves the stretch is no cover of it.
    if (begin < from || p == kNoNode || position_of(p) != begin) return false;
    at = p;
  }
}

void Lattice::push_filler(const Bridge& bridge, std::vector<NodeRef>& out) const {
  NodeRef at = bridge.filler;
  while (true) {
    out.push_back(at);
    if (entries_[at].node.begin == bridge.from) return;
    at = entries_[at].prev;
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
  const size_t last = positions_.size() - 1;
  const Bridge* trailing = bridge_ending_at(last);
  const size_t from = trailing != nullptr ? trailing->from : last;
  int32_t best = kUnconnected;
  NodeRef best_ref = kNoNode;
  // Position 0 holds BOS itself, which is no word: an empty lattice has no path, but a text
  // that is one bridged stretch is its filler alone.
  if (last > 0 && (from > 0 || trailing != nullptr)) {
    for_each_ending_at(from, [&](NodeRef ref) {
      const Entry& e = entries_[ref];
      if (e.total == kUnconnected) return;
      const int32_t cost = wrapping_add(e.total, grammar.connect_cost(e.node.right_id, 0));
      if (cost < best) {
        best = cost;
        best_ref = ref;
      }
    });
  }
  // Fails for an empty text, or when no connected entry ends at `from`.
  if (best_ref == kNoNode) return fail(Error::simple(ErrorKind::EosBosDisconnect));
  eos_connected_ = true;
  eos_prev_ = best_ref;
  eos_total_ = best;
  return {};
}

void Lattice::fill_top_path(std::vector<NodeRef>& out) const {
  out.clear();
  if (!eos_connected_) return;
  // Walking back from EOS: `end` is where the part of the path already collected begins; a
  // predecessor ending before it stands on the far side of a bridge.
  size_t end = positions_.size() - 1;
  NodeRef at = eos_prev_;
  while (at != kNoNode) {
    // When `at` ends elsewhere, the filler of the bridge ending at `end`, if any, is pushed first;
    // pushed right to left, it reads in order after the final reverse.
    if (position_of(at) != end) {
      const Bridge* b = bridge_ending_at(end);
      if (b != nullptr) push_filler(*b, out);
    }
    // The check above runs before this stop, so the filler of a bridge starting at 0 is still
    // output, while BOS itself never is.
    if (at == kBos) break;
    out.push_back(at);
    end = entries_[at].node.begin;
    at = entries_[at].prev;
  }
  std::reverse(out.begin(), out.end());
}

void Lattice::dump(std::ostream& out, const input_text::InputBuffer& input, const dic::Grammar& grammar,
                   const dic::LexiconSet& lexicon) const {
  size_t counter = 0;
  for (size_t position = positions_.size(); position-- > 0;) {
    for (const Node& node : nodes_ending_at(position)) {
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
        // An OOV word id carries its POS id in its low 16 bits; a dictionary word's is read from
        // the lexicon and stays -1 if unreadable.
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
      // Behind a bridge the listed costs come from the entries at the bridge start, where the node
      // actually connects.
      for_each_ending_at(connect_position(node.begin), [&](NodeRef ref) {
        out << ' ' << grammar.connect_cost(entries_[ref].node.right_id, node.left_id);
      });
      out << '\n';
    }
  }
}

}  // namespace varezuzad::analysis
