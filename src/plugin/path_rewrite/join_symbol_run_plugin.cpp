#include "plugin/path_rewrite/join_symbol_run_plugin.h"

#include "analysis/lattice.h"
#include "analysis/result_node.h"

namespace varezuzad::plugin {
namespace {

using analysis::Path;
using analysis::ResultNode;

bool is_symbol(const input_text::InputBuffer& buffer, const ResultNode& node) {
  if (node.begin() >= node.end()) return false;
  uint32_t common = ~uint32_t{0};
  for (size_t c = node.begin(); c < node.end(); ++c) common &= buffer.cat_of(c).bits;
  return (common & dic::CategoryType::kSymbol) != 0;
}

// Whether the dictionary lacks the node as written: an unknown word, or a word found through
// the normalized spelling of the text (its headword differs from the text it covers).
Result<bool> written_otherwise(const input_text::InputBuffer& buffer, ResultNode& node,
                               const dic::LexiconSet& lexicon) {
  if (node.is_oov()) return true;
  VZ_ASSIGN_OR_RETURN(std::string_view headword, node.headword(lexicon));
  return headword != buffer.orig_slice_c(node.begin(), node.end());
}

}  // namespace

Status JoinSymbolRunPlugin::set_up(const nlohmann::json&, const config::Config&, dic::Grammar&) { return {}; }

Result<Path> JoinSymbolRunPlugin::rewrite(const input_text::InputBuffer& buffer, Path nodes,
                                          const analysis::Lattice& lattice, const dic::LexiconSet& lexicon) const {
  analysis::PathJoiner path(std::move(nodes));
  bool symbol = path.size() > 0 && is_symbol(buffer, path[0]);  // whether node i is a symbol
  for (size_t i = 0; i + 1 < path.size(); ++i) {
    // Most nodes are no symbol, or a symbol alone: their headwords are not read.
    const bool next_symbol = is_symbol(buffer, path[i + 1]);
    const bool pair = symbol && next_symbol;
    symbol = next_symbol;
    if (!pair) continue;
    VZ_ASSIGN_OR_RETURN(bool starts, written_otherwise(buffer, path[i], lexicon));
    if (!starts) continue;
    size_t e = i + 2;
    while (e < path.size() && is_symbol(buffer, path[e])) ++e;
    // The run is joined only into a lattice word over exactly its characters, so the pos id
    // for a new node is never used.
    if (!lattice.cheapest_spanning(path[i].begin(), path[e - 1].end())) continue;
    VZ_RETURN_IF_ERROR(path.concat_oov_nodes(i, e, 0, lattice, lexicon, buffer));
    symbol = false;  // the node after the joined run ended it
  }
  return path.take();
}

}  // namespace varezuzad::plugin
