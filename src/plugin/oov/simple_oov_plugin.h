// SimpleOovPlugin: the fallback out-of-vocabulary provider. Where no other word begins it
// proposes one word with a fixed part of speech, connection ids and cost, running to the next
// position where a word may begin (or the end of the text), so the lattice stays connected.
//
// Settings: "oovPOS" (array of strings), "leftId", "rightId", "cost" (integers), all required;
// "userPOS" ("forbid" or "allow", default "forbid").
//
// Thread-safety: read-only after set-up.
#pragma once

#include <cstdint>

#include "analysis/plugin/oov_provider_plugin.h"

namespace varezuzad::plugin {

class SimpleOovPlugin final : public OovProviderPlugin {
 public:
  Status set_up(const nlohmann::json& settings, const config::Config& config, dic::Grammar& grammar) override;
  Result<size_t> provide_oov(const input_text::InputBuffer& buffer, size_t char_position, uint64_t other_words,
                             std::vector<analysis::Node>& nodes) const override;

  int16_t left_id() const { return left_id_; }
  int16_t right_id() const { return right_id_; }
  int16_t cost() const { return cost_; }
  uint16_t pos_id() const { return pos_id_; }

 private:
  int16_t left_id_ = 0;
  int16_t right_id_ = 0;
  int16_t cost_ = 0;
  uint16_t pos_id_ = 0;
};

}  // namespace varezuzad::plugin
