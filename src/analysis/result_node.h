// ResultNode: one morpheme of a result path — the lattice node, the total cost at it, its
// byte range in the modified text and its entry decoded with the analysis subset. Paths
// (the best path, a morpheme list, what path-rewrite plugins receive and return) are vectors
// of result nodes.
//
// The joins merge a run [b, e) of a path into one node in place, so that every path-rewrite
// plugin merges the same way. A plugin that makes many joins in one path makes them through
// a PathJoiner, which keeps the whole rewrite linear in the path length.
//
// Thread-safety: plain values owned by one analysis or one morpheme list.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/node.h"
#include "dic/lexicon/strings_cache.h"
#include "dic/word_id.h"
#include "dic/word_info/word_info.h"
#include "util/error.h"

namespace varezuzad::dic {
class LexiconSet;
}  // namespace varezuzad::dic
namespace varezuzad::input_text {
class InputBuffer;
}  // namespace varezuzad::input_text

namespace varezuzad::analysis {

class Lattice;

class ResultNode {
 public:
  static constexpr uint16_t kNoConnectionId = 0xFFFF;
  static constexpr int16_t kJoinedCost = 32767;

  Node node;
  int32_t total_cost = 0;
  uint16_t begin_byte = 0;  // in the modified text
  uint16_t end_byte = 0;
  dic::WordInfoData info;
  dic::StringsCache strings;

  uint32_t word_id() const { return node.word_id; }
  bool is_oov() const { return node.is_oov(); }
  uint16_t begin() const { return node.begin; }
  uint16_t end() const { return node.end; }

  // Lazily resolved forms (OOV and joined nodes have them filled at creation).
  Result<std::string_view> headword(const dic::LexiconSet& set) { return strings.headword(set, dic::WordId(node.word_id), info); }
  Result<std::string_view> reading_form(const dic::LexiconSet& set) {
    return strings.reading_form(set, dic::WordId(node.word_id), info);
  }
  Result<std::string_view> normalized_form(const dic::LexiconSet& set) {
    return strings.normalized_form(set, dic::WordId(node.word_id), info);
  }
  Result<std::string_view> dictionary_form(const dic::LexiconSet& set) {
    return strings.dictionary_form(set, dic::WordId(node.word_id), info);
  }

  // A result node for an OOV word: POS from the word id, all four forms equal to `text`.
  static ResultNode oov(const Node& node, int32_t total, uint16_t begin_byte, uint16_t end_byte, std::string_view text);

  // "begin end (dic, ptr) pos left right cost", as in the path dumps.
  void write(std::ostream& out) const;
};

using Path = std::vector<ResultNode>;

// Merges parts [b, e) into one OOV-id node with the concatenated forms; `normalized_form`
// replaces the concatenated normalized forms when given. InvalidRange when b >= e.
Result<Path> concat_nodes(Path path, size_t b, size_t e, std::optional<std::string_view> normalized_form,
                          const dic::LexiconSet& lexicon);

// Merges parts [b, e) into the cheapest lattice node spanning exactly the same characters
// (the earliest among equals), or, when there is none, a new OOV node of `pos_id` whose four
// forms are the concatenated headwords. InvalidRange when b >= e.
Result<Path> concat_oov_nodes(Path path, size_t b, size_t e, uint16_t pos_id, const Lattice& lattice,
                              const dic::LexiconSet& lexicon, const input_text::InputBuffer& input);

// Joins made left to right over one path, each in time proportional to its own run: a join
// leaves the removed parts as a gap behind the joined node instead of moving the rest of the
// path, and the gap moves on with the next join, so every node moves at most once when the
// joins go left to right. Indices are those of the path as if every join so far had removed
// its parts at once (the indices concat_nodes and concat_oov_nodes would give); a join that
// lies before an earlier one is still right, only not linear.
class PathJoiner {
 public:
  explicit PathJoiner(Path path) : path_(std::move(path)) {}

  size_t size() const { return path_.size() - gap_size_; }
  ResultNode& operator[](size_t i) { return path_[i < gap_start_ ? i : i + gap_size_]; }

  // As concat_nodes and concat_oov_nodes; a failed join leaves the path unchanged.
  Status concat_nodes(size_t b, size_t e, std::optional<std::string_view> normalized_form,
                      const dic::LexiconSet& lexicon);
  Status concat_oov_nodes(size_t b, size_t e, uint16_t pos_id, const Lattice& lattice, const dic::LexiconSet& lexicon,
                          const input_text::InputBuffer& input);

  // The path with every join applied.
  Path take();

 private:
  // Moves the gap to begin at index `at`, so that the parts before `at` lie together.
  void move_gap_to(size_t at);
  // Puts `joined` in place of the parts [b, e).
  void replace(size_t b, size_t e, ResultNode joined);
  // Parts [b, e), which must lie together.
  std::span<ResultNode> parts(size_t b, size_t e) { return {path_.data() + b, e - b}; }

  Path path_;
  size_t gap_start_ = 0;  // index where the removed parts begin
  size_t gap_size_ = 0;   // number of removed parts
};

}  // namespace varezuzad::analysis
