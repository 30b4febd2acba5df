// StatefulTokenizer: the analysis driver. Given a text it runs the input-text plugins, fills
// the lattice from dictionary lookups and OOV providers, picks the best path, lets the
// path-rewrite plugins rework it and splits it to the requested granularity. Every buffer
// (input, lattice, matches, node scratch, path) keeps its capacity from one text to the next.
//
// With the context's connect_across_spaces, every run of white space (SPACE characters) is
// bridged in the lattice: the words after it connect to the words before it, and the run stays
// a morpheme of its own on the path.
//
// Use: reset() -> push_str on the returned buffer -> do_tokenize() -> read top_path() or hand
// the result to a morpheme list (swap_result). With debug on, the input, lattice and path
// dumps go to standard output.
//
// Thread-safety: one thread at a time; the dictionary behind the context is shared read-only.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "analysis/analysis_context.h"
#include "analysis/lattice.h"
#include "analysis/result_node.h"
#include "analysis/split_mode.h"
#include "dic/word_info/info_subset.h"
#include "input_text/buffer.h"
#include "util/error.h"

namespace varezuzad::analysis {

class StatefulTokenizer {
 public:
  // Subset 0xfff (all fields).
  StatefulTokenizer(AnalysisContext context, bool debug, SplitMode mode);

  // Clears the input and the result path (keeping allocations); push the new text into the
  // returned buffer.
  input_text::InputBuffer& reset();

  void set_mode(SplitMode mode) { mode_ = mode; }
  SplitMode mode() const { return mode_; }
  // The caller includes the split list of its mode (and the index-form length) in the subset.
  void set_subset(dic::InfoSubset subset) { subset_ = subset; }
  dic::InfoSubset subset() const { return subset_; }
  // Where the dumps go when debug is on (standard output by default).
  void set_debug_output(std::ostream* out) { debug_out_ = out; }
  // Off: no candidate (dictionary word or OOV) spanning the whole text enters the lattice, so
  // the best path has two or more parts, or the analysis fails with EosBosDisconnect.
  void set_whole_text_candidates(bool allowed) { whole_text_candidates_ = allowed; }

  // Analyses the pushed text. On failure no result path is stored.
  Status do_tokenize();

  const Path& top_path() const { return top_path_; }
  bool has_result() const { return has_result_; }
  const input_text::InputBuffer& input() const { return input_; }
  const Lattice& lattice() const { return lattice_; }
  const AnalysisContext& context() const { return context_; }

  // Hands the result over: the buffers are exchanged with the caller's (whose old path comes
  // back cleared, for reuse).
  void swap_result(input_text::InputBuffer& input, Path& path);

 private:
  struct Match {
    uint32_t end_byte;
    uint32_t word_id;
  };

  Status lookup_all(size_t n);
  template <bool kBridges>
  Status fill_lattice(size_t n);
  template <bool kBridges>
  Status oov_step(size_t position, size_t from, uint64_t& other_words);
  Status check_provided(size_t from) const;
  void drop_whole_text_oov(size_t from);
  Status build_path();
  Status split_path();
  void dump_path(std::ostream& out) const;

  AnalysisContext context_;
  bool debug_;
  SplitMode mode_;
  dic::InfoSubset subset_{dic::InfoSubset::kAll};
  std::ostream* debug_out_;
  bool whole_text_candidates_ = true;

  input_text::InputBuffer input_;
  Lattice lattice_;
  std::vector<std::vector<Match>> matches_;
  std::vector<Node> oov_nodes_;
  std::vector<Lattice::NodeRef> refs_;
  Path top_path_;
  Path scratch_path_;
  bool has_result_ = false;
};

}  // namespace varezuzad::analysis
