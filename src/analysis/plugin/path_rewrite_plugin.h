// The interface of path-rewrite plugins: once per analysed text, after the best path has been
// found, each plugin in configuration order receives the path and returns the one replacing it
// (joining numbers, runs of unknown katakana, ...).
//
// Operations, in slot order: set_up, rewrite. Read-only after set-up; one object serves any
// number of threads at once.
#pragma once

#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "input_text/buffer.h"
#include "util/error.h"

namespace varezuzad::analysis {
class ResultNode;  // analysis/result_node.h
class Lattice;     // analysis/lattice.h
}  // namespace varezuzad::analysis

namespace varezuzad::config {
class Config;  // config/config.h
}  // namespace varezuzad::config

namespace varezuzad::dic {
class Grammar;
class LexiconSet;
}  // namespace varezuzad::dic

namespace varezuzad::plugin {

class PathRewritePlugin {
 public:
  virtual ~PathRewritePlugin() = default;

  // Called exactly once, right after the plugin object is made.
  virtual Status set_up(const nlohmann::json& settings, const config::Config& config, dic::Grammar& grammar) = 0;

  // Returns the new path built from `path` (taken by value, so it can be edited and returned),
  // the buffer it was analysed from, the lattice it was read from and the lexicon set.
  virtual Result<std::vector<analysis::ResultNode>> rewrite(const input_text::InputBuffer& buffer,
                                                            std::vector<analysis::ResultNode> path,
                                                            const analysis::Lattice& lattice,
                                                            const dic::LexiconSet& lexicon) const = 0;
};

}  // namespace varezuzad::plugin
