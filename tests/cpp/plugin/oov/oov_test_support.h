// Shared helpers of the OOV provider tests: a grammar whose matrix has chosen sizes (the costs
// are not read by set-up), the compiled-in character table and built input buffers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.h"
#include "config/embedded_resources.h"
#include "dic/character_category.h"
#include "dic/grammar.h"
#include "input_text/buffer.h"

namespace varezuzad::plugin::testing {

inline dic::Grammar grammar_with_matrix(int16_t left_size, int16_t right_size, std::vector<dic::PosEntry> pos = {}) {
  static const uint8_t kCosts[8] = {};
  return dic::Grammar(std::move(pos),
                      dic::ConnectionMatrix(left_size, right_size, CowArray<int16_t>::from_bytes(kCosts, 0, 4)));
}

inline const dic::CharacterCategory& default_categories() {
  static const dic::CharacterCategory table = *dic::CharacterCategory::read_character_definition(
      config::embedded_resource_bytes(*config::embedded_resource_by_name("char.def")));
  return table;
}

inline config::Config embedded_config() { return config::ConfigBuilder::empty().embedded_root_last().build(); }

inline void build_buffer(input_text::InputBuffer& buffer, std::string_view text) {
  buffer.reset();
  buffer.push_str(text);
  (void)buffer.start_build();
  buffer.build(default_categories());
}

}  // namespace varezuzad::plugin::testing
