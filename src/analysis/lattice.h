// Lattice: every candidate word of the modified text, with the best predecessor of each node
// chosen at insertion (forward Viterbi). After the last insertion only the end-of-sentence
// connection and the backtrack remain.
//
// Storage: one flat array of entries (node, total cost, best predecessor) in insertion order,
// entry 0 being the beginning of the sentence (BOS); the entries ending at one position are
// chained in insertion order. A node is referred to by its index in that array (`NodeRef`), 32
// bits, so no count of nodes per position or text length below the input limit overflows it.
// The arrays keep their capacity across `reset`, so a steady stream of texts allocates nothing
// once grown.
//
// Choosing predecessors: before the first node beginning at a position is inserted, the
// entries ending there are gathered once (`Predecessors`: one per right id, choices remembered
// per left id), and every node beginning there chooses among them. The choice is the one the
// plain scan makes: the smallest total (predecessor total + word cost + connection cost), the
// earliest inserted entry among equals.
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
#include <iterator>
#include <optional>
#include <ostream>
#include <vector>

#include "analysis/node.h"
#include "analysis/predecessors.h"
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
 private:
  struct Entry {
    Node node;
    int32_t total;  // best path cost from BOS through the node
    uint32_t prev;  // the best predecessor, or kNoNode
    uint32_t next;  // the next entry ending at the same position, or kNoNode
    uint32_t unused = 0;  // pads an entry to 32 bytes: indexes scale by a shift, two entries per cache line
  };

 public:
  // Total cost of a node that no path from BOS reaches.
  static constexpr int32_t kUnconnected = 0x7fffffff;
  // A node of the lattice: its index in insertion order.
  using NodeRef = uint32_t;
  static constexpr NodeRef kBos = 0;
  static constexpr NodeRef kNoNode = 0xFFFFFFFF;

  // Makes n + 1 empty positions and puts BOS (total 0, right id 0) at position 0.
  void reset(size_t n);
  size_t positions() const { return positions_.size(); }

  bool has_previous(size_t position) const { return position == 0 || positions_[position].count != 0; }

  // Connects `node` to its cheapest predecessor among the entries ending at node.begin (the
  // earliest wins ties) and appends it at node.end. A node without a connectable predecessor
  // is stored with total kUnconnected.
  void insert(const Node& node, const dic::Grammar& grammar) { insert_from(node.begin, node, grammar); }

  // The same with the predecessors taken from the entries ending at `from` (node.begin, or
  // the start of a bridge that ends at node.begin).
  // Inlined into the analysis loop: it runs for every candidate word.
  [[gnu::always_inline]] void insert_from(size_t from, const Node& node, const dic::Grammar& grammar) {
    if (from != prepared_from_ || positions_[from].count != prepared_count_) [[unlikely]] prepare(from);
    if (predecessors_.exact_only()) [[unlikely]] {
      insert_scanning(from, node, *grammar.matrix());
      return;
    }
    const Predecessors::Choice choice = predecessors_.choose(node.left_id, *grammar.matrix());
    // No sum wraps here (see Predecessors), so the word cost adds to the chosen score.
    append(node, choice.ref == kNoNode ? kUnconnected : choice.score + node.cost, choice.ref);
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
  const Node& node(NodeRef ref) const { return entries_[ref].node; }
  int32_t total(NodeRef ref) const { return entries_[ref].total; }
  // The best predecessor (kBos for a first word), or kNoNode for an unconnected node.
  NodeRef prev(NodeRef ref) const { return entries_[ref].prev; }
  // The position where a node ends (0 for BOS).
  size_t position_of(NodeRef ref) const { return ref == kBos ? 0 : entries_[ref].node.end; }

  // The nodes ending at a position, in insertion order (none at position 0 but BOS, which is
  // not listed).
  class NodeRange {
   public:
    class Iterator {
     public:
      using iterator_category = std::forward_iterator_tag;
      using value_type = Node;
      using difference_type = std::ptrdiff_t;
      using pointer = const Node*;
      using reference = const Node&;

      Iterator() = default;
      const Node& operator*() const { return (*entries_)[ref_].node; }
      const Node* operator->() const { return &(*entries_)[ref_].node; }
      NodeRef ref() const { return ref_; }
      Iterator& operator++() {
        ref_ = (*entries_)[ref_].next;
        return *this;
      }
      Iterator operator++(int) {
        Iterator before = *this;
        ++*this;
        return before;
      }
      bool operator==(const Iterator& other) const { return ref_ == other.ref_; }

     private:
      friend class NodeRange;
      Iterator(const std::vector<Entry>* entries, NodeRef ref) : entries_(entries), ref_(ref) {}
      const std::vector<Entry>* entries_ = nullptr;
      NodeRef ref_ = kNoNode;
    };

    Iterator begin() const { return {entries_, first_}; }
    Iterator end() const { return {entries_, kNoNode}; }
    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }

   private:
    friend class Lattice;
    NodeRange(const std::vector<Entry>* entries, NodeRef first, uint32_t count)
        : entries_(entries), first_(first), count_(count) {}
    const std::vector<Entry>* entries_;
    NodeRef first_;
    uint32_t count_;
  };
  NodeRange nodes_ending_at(size_t position) const {
    return {&entries_, positions_[position].first, positions_[position].count};
  }

  // The node spanning exactly [begin, end) with the smallest word cost (the earliest among
  // equals), or none.
  std::optional<NodeRef> cheapest_spanning(size_t begin, size_t end) const;
  bool eos_connected() const { return eos_connected_; }
  int32_t eos_total() const { return eos_total_; }

  // Writes the lattice dump: positions from n down to 0, nodes in insertion order, each with
  // the connection costs from every entry ending at its begin.
  // Dictionary words show the POS of their entry (read through `lexicon`).
  void dump(std::ostream& out, const input_text::InputBuffer& input, const dic::Grammar& grammar,
            const dic::LexiconSet& lexicon) const;

 private:
  struct Position {
    NodeRef first = kNoNode;  // chain of the entries ending here, in insertion order
    NodeRef last = kNoNode;
    uint32_t count = 0;
  };

  // Costs are summed in 32-bit signed arithmetic that wraps on overflow.
  static int32_t wrapping_add(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
  }

  void append(const Node& node, int32_t total, NodeRef prev) {
    const auto ref = static_cast<NodeRef>(entries_.size());
    entries_.push_back(Entry{node, total, prev, kNoNode});
    Position& at = positions_[node.end];
    if (at.count == 0) {
      at.first = ref;
    } else {
      entries_[at.last].next = ref;
    }
    at.last = ref;
    ++at.count;
  }

  // Gathers the entries ending at `from` (BOS first at position 0) into predecessors_.
  [[gnu::noinline]] void prepare(size_t from);
  // Calls `visit(ref)` for every entry ending at `position` in insertion order, BOS included.
  template <class Visit>
  void for_each_ending_at(size_t position, Visit&& visit) const {
    if (position == 0) visit(kBos);
    for (NodeRef ref = positions_[position].first; ref != kNoNode; ref = entries_[ref].next) visit(ref);
  }
  // The insertion for totals too close to the 32-bit limits: every entry ending at `from` is
  // priced in wrapping arithmetic, the earliest winning ties.
  [[gnu::noinline]] void insert_scanning(size_t from, const Node& node, const dic::ConnectionMatrix& matrix);

  struct Bridge {
    uint32_t from;
    uint32_t to;
    NodeRef filler;  // the last node of the stretch, ending at `to`
  };
  // The bridge ending at `to`, or null.
  const Bridge* bridge_ending_at(size_t to) const;
  // Whether the best predecessors of `at`, each ending where the next begins, lead back to a
  // node beginning at `from`.
  bool spans_from(NodeRef at, size_t from) const;
  // Appends the nodes of the bridge's stretch, right to left.
  void push_filler(const Bridge& bridge, std::vector<NodeRef>& out) const;

  std::vector<Entry> entries_;
  std::vector<Position> positions_;
  std::vector<Bridge> bridges_;  // in increasing order of `to`
  Predecessors predecessors_;
  // The position predecessors_ was gathered for, and how many entries ended there then.
  size_t prepared_from_ = SIZE_MAX;
  uint32_t prepared_count_ = 0;
  bool eos_connected_ = false;
  NodeRef eos_prev_ = kNoNode;
  int32_t eos_total_ = kUnconnected;
};

// Writes a word id as "(dictionary id, word pointer)", the dictionary id -1 for OOV ids.
void write_word_id(std::ostream& out, uint32_t word_id);

}  // namespace varezuzad::analysis
