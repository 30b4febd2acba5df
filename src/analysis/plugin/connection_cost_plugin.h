// The interface of connection-cost plugins: they edit the grammar's connection-cost matrix
// once, while a dictionary is assembled; afterwards they have no effect.
//
// Operations, in slot order: set_up, edit.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "util/error.h"

namespace varezuzad::config {
class Config;  // config/config.h
}  // namespace varezuzad::config

namespace varezuzad::dic {
class Grammar;
}  // namespace varezuzad::dic

namespace varezuzad::plugin {

class ConnectionCostPlugin {
 public:
  virtual ~ConnectionCostPlugin() = default;

  // Called exactly once, right after the plugin object is made.
  virtual Status set_up(const nlohmann::json& settings, const config::Config& config, dic::Grammar& grammar) = 0;

  // Changes entries of the matrix (copy-on-write); called once per assembly, cannot fail.
  virtual void edit(dic::Grammar& grammar) const = 0;
};

}  // namespace varezuzad::plugin
