// MeCabOovPlugin: proposes out-of-vocabulary words from character classes. At a position it
// takes the categories of the character there and, for each category the character definition
// marks for unknown-word processing, adds words over the run of same-category characters
// (GROUP) and over its first 1..LENGTH characters, one node per template of that category in
// the unknown-word definition file (unk.def).
//
// Settings: "charDef" (default "char.def"), "unkDef" (default "unk.def"), "userPOS" ("forbid"
// or "allow", default "forbid") for the parts of speech of unk.def, "maxGroupLength" (default
// 0, no limit): a run longer than this many characters gets no grouped word, only its words of
// 1..LENGTH characters (or, for LENGTH 0, its one-character words where nothing else begins).
//
// Thread-safety: read-only after set-up; provide_oov allocates nothing beyond appending to the
// caller's vector.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "analysis/plugin/oov_provider_plugin.h"
#include "plugin/pos_resolution.h"

namespace varezuzad::plugin {

class MeCabOovPlugin final : public OovProviderPlugin {
 public:
  // Entries of the order in which a position's categories are tried.
  static constexpr size_t kCategoryOrderSize = 18;

  struct Template {
    int16_t left_id;
    int16_t right_id;
    int16_t cost;
    uint16_t pos_id;
  };
  // One category of the character definition and its templates.
  struct Category {
    uint32_t bits;      // the category's value (one name of the character-category set)
    bool invoke;        // propose words even where other words begin
    bool group;         // add the word spanning the whole run
    uint32_t length;    // add words of 1..length characters
    std::vector<Template> templates;  // unk.def order
  };

  Status set_up(const nlohmann::json& settings, const config::Config& config, dic::Grammar& grammar) override;
  Result<size_t> provide_oov(const input_text::InputBuffer& buffer, size_t char_position, uint64_t other_words,
                             std::vector<analysis::Node>& nodes) const override;

  // The two set-up stages over file contents (UTF-8 text), used by set_up.
  Status read_character_definition(std::string_view text);
  Status read_unk_def(std::string_view text, dic::Grammar& grammar, UserPosMode mode);

  const std::vector<Category>& categories() const { return categories_; }
  // The longest run proposed as a grouped word (SIZE_MAX: no limit).
  size_t group_limit() const { return group_limit_; }

 private:
  const Category* find(uint32_t bits) const;
  size_t provide_category(const Category& category, size_t position, size_t run, size_t char_count,
                          uint64_t other_words, std::vector<analysis::Node>& nodes) const;

  std::vector<Category> categories_;
  size_t group_limit_ = SIZE_MAX;
  // For each entry of the fixed category order, the index of its category in categories_
  // (-1: not defined), so that a position resolves its categories without a search.
  std::array<int32_t, kCategoryOrderSize> order_index_ = filled_minus_one();
  static constexpr std::array<int32_t, kCategoryOrderSize> filled_minus_one() {
    std::array<int32_t, kCategoryOrderSize> a{};
    a.fill(-1);
    return a;
  }
};

}  // namespace varezuzad::plugin
