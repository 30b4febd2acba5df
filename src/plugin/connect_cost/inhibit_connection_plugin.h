// InhibitConnectionPlugin: forbids chosen connections by setting their cost in the grammar's
// connection matrix to 32767, the highest cost, once, while the dictionary is assembled. The
// analysis still connects such words, so a path through a forbidden connection is taken only
// when every alternative is dearer.
//
// Settings: "inhibitPair" (required): an array of pairs [right id of the preceding word,
// left id of the following word], each an integer in -32768..32767. A pair outside the
// matrix (an id not below its size, or negative) is refused at set-up: written anyway it
// would hit an unrelated connection.
//
// Thread-safety: set up and applied during assembly only.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "analysis/plugin/connection_cost_plugin.h"

namespace varezuzad::plugin {

class InhibitConnectionPlugin final : public ConnectionCostPlugin {
 public:
  static constexpr int16_t kInhibitedCost = 32767;

  Status set_up(const nlohmann::json& settings, const config::Config& config, dic::Grammar& grammar) override;
  void edit(dic::Grammar& grammar) const override;

  // (right id, left id) pairs in configuration order.
  const std::vector<std::pair<uint16_t, uint16_t>>& pairs() const { return pairs_; }

 private:
  std::vector<std::pair<uint16_t, uint16_t>> pairs_;
};

}  // namespace varezuzad::plugin
