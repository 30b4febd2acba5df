/*
 * Sets up the fallback OOV provider from its settings and, at a position where no other word
 * begins, appends one node that runs to the next position where a word may begin. set_up stores
 * the resolved part of speech and the checked ids and cost only after both checks pass.
 */
#include "plugin/oov/simple_oov_plugin.h"

#include <string>
#include <vector>

#include "dic/grammar.h"
#include "plugin/oov/word_param_checks.h"
#include "plugin/pos_resolution.h"
#include "plugin/settings.h"

namespace varezuzad::plugin {

Status SimpleOovPlugin::set_up(const nlohmann::json& settings, const config::Config&, dic::Grammar& grammar) {
  const SettingsReader reader(settings, "PluginSettings");
  VZ_ASSIGN_OR_RETURN(std::vector<std::string> pos, reader.required_strings("oovPOS"));
  VZ_ASSIGN_OR_RETURN(int64_t left_id, reader.required_int("leftId"));
  VZ_ASSIGN_OR_RETURN(int64_t right_id, reader.required_int("rightId"));
  VZ_ASSIGN_OR_RETURN(int64_t cost, reader.required_int("cost"));
  VZ_ASSIGN_OR_RETURN(UserPosMode mode, read_user_pos_mode(reader));

  VZ_ASSIGN_OR_RETURN(uint16_t pos_id, resolve_pos(grammar, pos, mode));
  VZ_ASSIGN_OR_RETURN(const CheckedWordParams params, check_word_params(grammar, left_id, right_id, cost));
  left_id_ = params.left_id;
  right_id_ = params.right_id;
  cost_ = params.cost;
  pos_id_ = pos_id;
  return {};
}

Result<size_t> SimpleOovPlugin::provide_oov(const input_text::InputBuffer& buffer, size_t char_position,
                                            uint64_t other_words, std::vector<analysis::Node>& nodes) const {
  // Any set bit means some word already begins here, so this provider adds nothing.
  if (other_words != 0) return size_t{0};
  const size_t char_count = buffer.char_count();
  size_t end = char_count;
  // Starting at char_position + 1 keeps the word at least one character long; from position 3 with
  // the first allowed beginning at 6 the word is 3..6, and with none it runs to the end of the
  // text.
  for (size_t q = char_position + 1; q < char_count; ++q) {
    if (buffer.can_bow(buffer.char_to_byte(q))) {
      end = q;
      break;
    }
  }
  nodes.push_back(analysis::Node{analysis::Node::oov_word_id(pos_id_), static_cast<uint16_t>(char_position),
                                 static_cast<uint16_t>(end), static_cast<uint16_t>(left_id_),
                                 static_cast<uint16_t>(right_id_), cost_});
  return size_t{1};
}

}  // namespace varezuzad::plugin
