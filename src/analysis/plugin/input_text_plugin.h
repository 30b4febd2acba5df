// The interface of input-text plugins: they rewrite the text of an input buffer before
// analysis (normalization), one after another in configuration order, while the buffer keeps
// the map back to the text the caller gave.
//
// Operations, in slot order: set_up, uses_chars, rewrite, rewrite_impl. A plugin is set up
// once (receiving its whole settings object, the configuration to resolve its resource files
// against, and the system grammar) and is read-only afterwards: every analysis passes its
// own buffer, so one plugin object serves any number of threads at once.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "input_text/buffer.h"
#include "util/error.h"

namespace varezuzad::config {
class Config;  // config/config.h
}  // namespace varezuzad::config

namespace varezuzad::dic {
class Grammar;
}  // namespace varezuzad::dic

namespace varezuzad::plugin {

class InputTextPlugin {
 public:
  virtual ~InputTextPlugin() = default;

  // Called exactly once, right after the plugin object is made.
  virtual Status set_up(const nlohmann::json& settings, const config::Config& config, dic::Grammar& grammar) = 0;

  // Whether rewrite_impl reads the buffer's character list (rewrite then fills it first).
  virtual bool uses_chars() const = 0;

  // Rewrites the buffer's current text: runs rewrite_impl and commits its edits, or discards
  // them and leaves the buffer as it was when rewrite_impl fails.
  virtual Status rewrite(input_text::InputBuffer& buffer) const;

  // Reads the current text (and its characters when uses_chars) and appends replacement
  // edits in ascending position order, never overlapping.
  virtual Status rewrite_impl(const input_text::InputBuffer& buffer, input_text::EditList& edits) const = 0;
};

}  // namespace varezuzad::plugin
