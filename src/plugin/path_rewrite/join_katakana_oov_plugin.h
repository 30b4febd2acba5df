// JoinKatakanaOovPlugin: merges a run of katakana morphemes around an out-of-vocabulary or very
// short katakana word into one morpheme — the cheapest lattice word spanning exactly the run
// when there is one, otherwise an OOV morpheme with the configured part of speech.
//
// A join starts at an OOV node or a dictionary word shorter than "minLength" characters whose
// characters are all KATAKANA; it takes in every katakana neighbour on both sides (dictionary
// words too) and drops leading nodes whose first character may not begin an OOV word
// (NOOOVBOW). Runs of a single node stay as they are.
//
// Settings (both required): "oovPOS" (six strings naming an existing part of speech) and
// "minLength" (non-negative integer).
//
// Thread-safety: read-only after set-up.
#pragma once

#include <cstdint>

#include "analysis/plugin/path_rewrite_plugin.h"

namespace varezuzad::plugin {

class JoinKatakanaOovPlugin final : public PathRewritePlugin {
 public:
  Status set_up(const nlohmann::json& settings, const config::Config& config, dic::Grammar& grammar) override;
  Result<std::vector<analysis::ResultNode>> rewrite(const input_text::InputBuffer& buffer,
                                                    std::vector<analysis::ResultNode> path,
                                                    const analysis::Lattice& lattice,
                                                    const dic::LexiconSet& lexicon) const override;

  uint16_t pos_id() const { return pos_id_; }
  uint64_t min_length() const { return min_length_; }

 private:
  uint64_t min_length_ = 0;
  uint16_t pos_id_ = 0;
};

}  // namespace varezuzad::plugin
