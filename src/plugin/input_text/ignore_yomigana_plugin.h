// IgnoreYomiganaPlugin: removes a reading written in brackets right after a kanji (yomigana),
// so that 漢字（かんじ） is analysed as 漢字. A reading is removed when it directly follows one
// KANJI character and holds 1 to "maxYomiganaLength" HIRAGANA or KATAKANA characters between
// any left and any right bracket (the brackets need not pair up). The kanji stays.
//
// Settings (all required): "leftBrackets", "rightBrackets" (arrays of one-character strings)
// and "maxYomiganaLength" (non-negative integer). The character classes come from the
// grammar's character definition.
//
// Thread-safety: read-only after set-up; one object serves any number of threads.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/plugin/input_text_plugin.h"
#include "dic/character_category.h"
#include "plugin/regex_pattern.h"
#include "plugin/required_chars.h"

namespace varezuzad::plugin {

class IgnoreYomiganaPlugin final : public InputTextPlugin {
 public:
  Status set_up(const nlohmann::json& settings, const config::Config& config, dic::Grammar& grammar) override;
  bool uses_chars() const override { return false; }
  Status rewrite_impl(const input_text::InputBuffer& buffer, input_text::EditList& edits) const override;

  // set_up with the character definition alone (the only part of the grammar it reads).
  Status configure(const nlohmann::json& settings, const dic::CharacterCategory& categories);

 private:
  std::vector<char32_t> left_brackets_;
  std::vector<char32_t> right_brackets_;
  uint64_t max_yomigana_length_ = 0;
  RegexPattern pattern_;
  RequiredChars left_brackets_present_;
};

}  // namespace varezuzad::plugin
