// ProlongedSoundMarkPlugin: collapses every run of two or more prolonged sound marks (the
// long-vowel mark and the wave dashes, tildes and hyphens written in its place) into one
// replacement symbol: すごーーーい becomes すごーい. A single mark is left as it is.
//
// Settings: "prolongedSoundMarks" (array of one-character strings, required) and
// "replacementSymbol" (string, default "ー").
//
// Thread-safety: read-only after set-up; one object serves any number of threads.
#pragma once

#include <string>
#include <vector>

#include "analysis/plugin/input_text_plugin.h"
#include "plugin/regex_pattern.h"
#include "plugin/required_chars.h"

namespace varezuzad::plugin {

class ProlongedSoundMarkPlugin final : public InputTextPlugin {
 public:
  Status set_up(const nlohmann::json& settings, const config::Config& config, dic::Grammar& grammar) override;
  bool uses_chars() const override { return false; }
  Status rewrite_impl(const input_text::InputBuffer& buffer, input_text::EditList& edits) const override;

  // set_up without the configuration and grammar, which this plugin does not use.
  Status configure(const nlohmann::json& settings);

 private:
  std::string replacement_;
  std::vector<char32_t> marks_;  // sorted, unique
  RegexPattern runs_;
  RequiredChars marks_present_;
};

}  // namespace varezuzad::plugin
