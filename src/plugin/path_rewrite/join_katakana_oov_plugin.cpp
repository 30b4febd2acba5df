/*
 * Rewrites a path by joining katakana runs: at each katakana node that may start a join, it
 * extends left and right over katakana nodes, drops leading nodes that may not begin an OOV word,
 * and hands runs of two or more nodes to PathJoiner. The index then moves past the joined node;
 * nodes that start nothing are stepped over one at a time.
 */
#include "plugin/path_rewrite/join_katakana_oov_plugin.h"

#include "analysis/result_node.h"
#include "plugin/path_rewrite/existing_pos.h"
#include "plugin/settings.h"

namespace varezuzad::plugin {
namespace {

using analysis::Path;
using analysis::ResultNode;
using dic::CategoryType;

bool is_katakana(const input_text::InputBuffer& buffer, const ResultNode& node) {
  if (node.begin() >= node.end()) return false;
  uint32_t common = ~uint32_t{0};
  // Bits are ANDed over every character, so KATAKANA must be shared by all of them; an empty node
  // counts as not katakana.
  for (size_t c = node.begin(); c < node.end(); ++c) common &= buffer.cat_of(c).bits;
  return (common & CategoryType::kKatakana) != 0;
}

// OOV nodes always qualify; with minLength 0 no dictionary word does.
bool can_start_join(const ResultNode& node, uint64_t min_length) {
  return node.is_oov() || static_cast<uint64_t>(node.end() - node.begin()) < min_length;
}

bool cannot_begin_oov(const input_text::InputBuffer& buffer, const ResultNode& node) {
  return node.begin() < node.end() && buffer.cat_of(node.begin()).intersects(CategoryType::kNoOovBow);
}

}  // namespace

Status JoinKatakanaOovPlugin::set_up(const nlohmann::json& settings, const config::Config&, dic::Grammar& grammar) {
  const SettingsReader reader(settings, "PluginSettings");
  VZ_ASSIGN_OR_RETURN(std::vector<std::string> pos, reader.required_strings("oovPOS"));
  VZ_ASSIGN_OR_RETURN(min_length_, reader.required_size("minLength"));
  VZ_ASSIGN_OR_RETURN(pos_id_, find_existing_pos(grammar, pos));
  return {};
}

Result<Path> JoinKatakanaOovPlugin::rewrite(const input_text::InputBuffer& buffer, Path nodes,
                                            const analysis::Lattice& lattice, const dic::LexiconSet& lexicon) const {
  analysis::PathJoiner path(std::move(nodes));
  size_t i = 0;
  while (i < path.size()) {
    if (!can_start_join(path[i], min_length_) || !is_katakana(buffer, path[i])) {
      ++i;
      continue;
    }
    size_t b = i;
    while (b > 0 && is_katakana(buffer, path[b - 1])) --b;
    size_t e = i + 1;
    while (e < path.size() && is_katakana(buffer, path[e])) ++e;
    while (b < e && cannot_begin_oov(buffer, path[b])) ++b;
    // Trimming can shrink a run below two nodes: three katakana nodes whose first two begin with
    // NOOOVBOW characters leave one, which stays as it is.
    if (e - b < 2) {
      ++i;
      continue;
    }
    VZ_RETURN_IF_ERROR(path.concat_oov_nodes(b, e, pos_id_, lattice, lexicon, buffer));
    // The node after the joined one ended the run; it cannot start another.
    i = b + 2;
  }
  return path.take();
}

}  // namespace varezuzad::plugin
