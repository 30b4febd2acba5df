// RegexOovProvider: proposes an out-of-vocabulary word wherever a configured regular
// expression matches the text at the current position (codes, identifiers and other token
// classes the dictionaries cannot list), with a fixed part of speech, connection ids and cost.
//
// The pattern is anchored ("^" is put in front unless it begins with one) and sees at most
// "maxLength" characters from the position. In "strict" boundary mode matching starts only
// where a run of same-category characters begins. A word of the same length that already
// begins at the position suppresses the proposal; so does a match of no characters.
//
// Settings (record `RegexProviderConfig`): "pos" (array of strings), "leftId", "rightId",
// "cost" (integers), "regex" (string), all required; "maxLength" (non-negative integer,
// default 32), "debug" (boolean, default false: when true a match away from the position is
// an error), "boundaries" ("strict" or "relaxed", default "strict"), "userPOS" ("forbid" or
// "allow", default "forbid").
//
// Thread-safety: read-only after set-up; searches use per-thread match blocks.
#pragma once

#include <cstdint>
#include <string>

#include "analysis/plugin/oov_provider_plugin.h"
#include "plugin/regex_pattern.h"

namespace varezuzad::plugin {

class RegexOovProvider final : public OovProviderPlugin {
 public:
  enum class BoundaryMode { Strict, Relaxed };

  Status set_up(const nlohmann::json& settings, const config::Config& config, dic::Grammar& grammar) override;
  Result<size_t> provide_oov(const input_text::InputBuffer& buffer, size_t char_position, uint64_t other_words,
                             std::vector<analysis::Node>& nodes) const override;

  // The pattern as compiled, with its leading "^".
  const std::string& pattern() const { return pattern_; }
  uint16_t pos_id() const { return pos_id_; }

 private:
  int16_t left_id_ = 0;
  int16_t right_id_ = 0;
  int16_t cost_ = 0;
  uint16_t pos_id_ = 0;
  uint64_t max_length_ = 32;
  bool debug_ = false;
  BoundaryMode boundaries_ = BoundaryMode::Strict;
  std::string pattern_;
  RegexPattern regex_;
};

}  // namespace varezuzad::plugin
