// The interface of out-of-vocabulary (OOV) provider plugins: at a character position the
// lattice reaches, they propose candidate words for text the dictionaries may not cover.
//
// Operations, in slot order: set_up, provide_oov. A provider is set up once (it may append
// parts of speech to the grammar then) and is read-only afterwards: every analysis passes its
// own buffer and node vector, so one object serves any number of threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "analysis/node.h"
#include "input_text/buffer.h"
#include "util/error.h"

namespace varezuzad::config {
class Config;  // config/config.h
}  // namespace varezuzad::config

namespace varezuzad::dic {
class Grammar;
}  // namespace varezuzad::dic

namespace varezuzad::plugin {

class OovProviderPlugin {
 public:
  virtual ~OovProviderPlugin() = default;

  // Called exactly once, right after the plugin object is made.
  virtual Status set_up(const nlohmann::json& settings, const config::Config& config, dic::Grammar& grammar) = 0;

  // Appends candidate nodes beginning at `char_position` of the built buffer and returns how
  // many were appended; never removes or changes the nodes already in `nodes`.
  // `other_words`: bit k set when a word of k + 1 characters already begins here (bit 63 for
  // 64 characters or more); 0 when nothing begins here.
  virtual Result<size_t> provide_oov(const input_text::InputBuffer& buffer, size_t char_position,
                                     uint64_t other_words, std::vector<analysis::Node>& nodes) const = 0;
};

}  // namespace varezuzad::plugin
