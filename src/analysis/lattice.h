// Lattice: every candidate word of the modified text, stored by end position, with the best
// predecessor of each node chosen at insertion (forward Viterbi). After the last insertion
// only the end-of-sentence connection and the backtrack remain.
//
// Storage: for each end position 0..n three parallel arrays (ends, nodes, prev) in insertion
// order. Position 0 holds only the beginning-of-sentence entry. The per-position arrays keep
// their capacity across `reset`, so a steady stream of texts allocates nothing once grown.
//
// Bridges: a stretch [from, to) of the text (a run of white space) can be made transparent to
// the connection costs. Nodes beginning at `to` then connect to the entries ending at `from`,
// each choosing its own best predecessor there, exactly as if the stretch were absent; the
// cheapest nodes covering the stretch (its filler) are put back between them when the path is
// read. Without bridges nothing changes and nothing is paid for them.
//
// Thread-safety: none; owned by one tokenizer state.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <vector>

#include "analysis/node.h"
#include "dic/connection_matrix.h"
#include "dic/grammar.h"
#include "util/error.h"

namespace varezuzad::dic {
class LexiconSet;
}  // namespace varezuzad::dic
namespace varezuzad::input_text {
class InputBuffer;
}  // namespace varezuzad::input_text

namespace varezuzad::analysis {

class Lattice {
 public:
  // Total cost of a node that no path from BOS reaches.
  static constexpr int32_t kUnconnected = 0x7fffffff;
  static constexpr uint16_t kNoPrev = 0xFFFF;

  struct End {
    int32_t total;     // best path cost from BOS through the node
    uint16_t right_id;
  };
  struct Prev {
    uint16_t position;  // end position of the predecessor
    uint16_t index;     // its index at that position
  };
  struct NodeRef {
    uint16_t position;
    uint16_t index;
  };

  // Makes n + 1 empty positions and puts BOS (total 0, right id 0) at position 0.
  void reset(size_t n);
  size_t positions() const { return size_; }

  bool has_previous(size_t position) const { return !ends_[position].empty(); }

  // Connects `node` to its cheapest predecessor among the entries ending at node.begin (the
  // earliest wins ties) and appends it at node.end. A node without a connectable predecessor
  // is stored with total kUnconnected.
  void insert(const Node& node, const dic::Grammar& grammar) { insert_from(node.begin, node, grammar); }

  // The same with the predecessors taken from the entries ending at `from` (node.begin, or
  // the start of a bridge that ends at node.begin).
  // Inlined into the analysis loop: this scan is the hottest loop of the analysis.
  void insert_from(size_t from, const Node& node, const dic::Grammar& grammar) {
    const dic::ConnectionMatrix& matrix = *grammar.matrix();
    const size_t row = size_t{node.left_id} * static_cast<uint16_t>(matrix.left_size());
    const std::vector<End>& candidates = ends_[from];
    uint16_t best_index = kNoPrev;
    int32_t best = kUnconnected;
    // Every right id stored so far is at most max_right_id_, so when that element of the row
    // lies inside the matrix the whole scan reads the row unchecked (always, for a sound
    // dictionary); otherwise the checked scan prices elements past the array as forbidden.
    if (row + max_right_id_ < matrix.costs().size()) [[likely]] {
      best = best_predecessor(candidates.data(), candidates.size(), node.cost, matrix.costs().data() + row,
                              best_index);
    } else {
      best = best_predecessor_checked(candidates.data(), candidates.size(), node.cost, matrix, row, best_index);
    }
    if (node.right_id > max_right_id_) max_right_id_ = node.right_id;
    const uint16_t prev_position = best_index == kNoPrev ? kNoPrev : static_cast<uint16_t>(from);
    ends_[node.end].push_back(End{best, node.right_id});
    prev_[node.end].push_back(Prev{prev_position, best_index});
    nodes_[node.end].push_back(node);
  }

  // Makes [from, to) a bridge when the lattice covers exactly that stretch: the filler is the
  // cheapest connected node ending at `to` (the earliest among equals) whose best predecessors
  // lead back to a node beginning at `from` without leaving the stretch. Call it once every
  // node inside the stretch is inserted and before any node beginning at `to` is; bridges are
  // made in increasing order of `to`. Returns false, and changes nothing, when there is none.
  bool bridge(size_t from, size_t to);
  // Where the predecessors of a node beginning at `position` end: the start of the bridge
  // ending there, else `position` itself.
  size_t connect_position(size_t position) const;

  // Connects EOS (left id 0, cost 0) to the cheapest node ending at the last position, or at
  // the start of a bridge ending there.
  Status connect_eos(const dic::Grammar& grammar);

  // The best path, BOS and EOS excluded, left to right, with the filler of every bridge it
  // crosses. Requires a successful connect_eos.
  void fill_top_path(std::vector<NodeRef>& out) const;

  // --- Accessors ---------------------------------------------------------------------------
  const Node& node(size_t position, size_t index) const { return nodes_[position][index]; }
  int32_t total(size_t position, size_t index) const { return ends_[position][index].total; }
  Prev prev(size_t position, size_t index) const { return prev_[position][index]; }
  // Nodes ending at `position`, in insertion order (empty for position 0).
  std::span<const Node> nodes_ending_at(size_t position) const { return nodes_[position]; }
  std::span<const End> ends_at(size_t position) const { return ends_[position]; }
  // Index at `end` of the node spanning exactly [begin, end) with the smallest word cost (the
  // earliest among equals), or none.
  std::optional<size_t> cheapest_spanning(size_t begin, size_t end) const;
  bool eos_connected() const { return eos_connected_; }
  int32_t eos_total() const { return eos_total_; }

  // Writes the lattice dump: positions from n down to 0, nodes in insertion order, each with
  // the connection costs from every entry ending at its begin.
  // Dictionary words show the POS of their entry (read through `lexicon`).
  void dump(std::ostream& out, const input_text::InputBuffer& input, const dic::Grammar& grammar,
            const dic::LexiconSet& lexicon) const;

 private:
  // Costs are summed in 32-bit signed arithmetic that wraps on overflow.
  static int32_t wrapping_add(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
  }

  // The cheapest connected candidate (the earliest on ties) with `row` the matrix row of the
  // new node's left id; sets `best_index` (kNoPrev when none) and returns the total. Branch-free
  // per candidate: an unconnected one scores kUnconnected, which never wins.
  static int32_t best_predecessor(const End* ends, size_t count, int16_t cost, const int16_t* row,
                                  uint16_t& best_index) {
    int32_t best = kUnconnected;
    for (size_t i = 0; i < count; ++i) {
      const End e = ends[i];
      const int32_t total = wrapping_add(wrapping_add(e.total, cost), row[e.right_id]);
      const int32_t score = e.total == kUnconnected ? kUnconnected : total;
      if (score < best) {
        best = score;
        best_index = static_cast<uint16_t>(i);
      }
    }
    return best;
  }
  static int32_t best_predecessor_checked(const End* ends, size_t count, int16_t cost,
                                          const dic::ConnectionMatrix& matrix, size_t row, uint16_t& best_index);

  struct Bridge {
    uint16_t from;
    uint16_t to;
    NodeRef filler;  // the last node of the stretch, at position `to`
  };
  // The bridge ending at `to`, or null.
  const Bridge* bridge_ending_at(size_t to) const;
  // Whether the best predecessors of `at`, each ending where the next begins, lead back to a
  // node beginning at `from`.
  bool spans_from(NodeRef at, size_t from) const;
  // Appends the nodes of the bridge's stretch, right to left.
  void push_filler(const Bridge& bridge, std::vector<NodeRef>& out) const;

  std::vector<std::vector<End>> ends_;
  std::vector<std::vector<Node>> nodes_;
  std::vector<std::vector<Prev>> prev_;
  std::vector<Bridge> bridges_;  // in increasing order of `to`
  size_t size_ = 0;
  uint16_t max_right_id_ = 0;  // the largest right id in ends_
  bool eos_connected_ = false;
  NodeRef eos_prev_{kNoPrev, kNoPrev};
  int32_t eos_total_ = kUnconnected;
};

// Writes a word id as "(dictionary id, word pointer)", the dictionary id -1 for OOV ids.
void write_word_id(std::ostream& out, uint32_t word_id);

}  // namespace varezuzad::analysis
