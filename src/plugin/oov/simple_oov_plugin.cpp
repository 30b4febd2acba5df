#include "plugin/oov/simple_oov_plugin.h"

#include <string>
#include <vector>

#include "dic/grammar.h"
#include "plugin/pos_resolution.h"
#include "plugin/settings.h"

namespace varezuzad::plugin {

namespace {

// `bound` is the number of ids the matrix dimension holds.
Status check_id(const char* name, int64_t id, int64_t bound) {
  if (id < 0) {
    return fail(Error::invalid_data_format(
        std::string(name) + " was negative (" + std::to_string(id) + "), it must be positive", 0));
  }
  if (id >= bound) {
    return fail(Error::invalid_data_format("max grammar " + std::string(name) + " is " + std::to_string(bound), id));
  }
  return {};
}

}  // namespace

Status SimpleOovPlugin::set_up(const nlohmann::json& settings, const config::Config&, dic::Grammar& grammar) {
  const SettingsReader reader(settings, "PluginSettings");
  VZ_ASSIGN_OR_RETURN(std::vector<std::string> pos, reader.required_strings("oovPOS"));
  VZ_ASSIGN_OR_RETURN(int64_t left_id, reader.required_int("leftId"));
  VZ_ASSIGN_OR_RETURN(int64_t right_id, reader.required_int("rightId"));
  VZ_ASSIGN_OR_RETURN(int64_t cost, reader.required_int("cost"));
  VZ_ASSIGN_OR_RETURN(UserPosMode mode, read_user_pos_mode(reader));

  VZ_ASSIGN_OR_RETURN(uint16_t pos_id, resolve_pos(grammar, pos, mode));
  // A left id selects a matrix row (right_size rows), a right id a column (left_size columns).
  const dic::ConnectionMatrix* matrix = grammar.matrix();
  VZ_RETURN_IF_ERROR(check_id("leftId", left_id, matrix ? matrix->right_size() : 0));
  VZ_RETURN_IF_ERROR(check_id("rightId", right_id, matrix ? matrix->left_size() : 0));
  if (cost < -32768) {
    return fail(Error::invalid_data_format(
        "cost (" + std::to_string(cost) + ") was lower than the lowest acceptable value (-32768)", 0));
  }
  if (cost > 32767) {
    return fail(Error::invalid_data_format(
        "cost (" + std::to_string(cost) + ") was higher than highest acceptable value (32767)", 0));
  }
  left_id_ = static_cast<int16_t>(left_id);
  right_id_ = static_cast<int16_t>(right_id);
  cost_ = static_cast<int16_t>(cost);
  pos_id_ = pos_id;
  return {};
}

Result<size_t> SimpleOovPlugin::provide_oov(const input_text::InputBuffer& buffer, size_t char_position,
                                            uint64_t other_words, std::vector<analysis::Node>& nodes) const {
  if (other_words != 0) return size_t{0};
  const size_t char_count = buffer.char_count();
  size_t end = char_count;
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
