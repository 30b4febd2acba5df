// JoinSymbolRunPlugin: makes a run of symbols that begins with a symbol the dictionary does not
// have as written one morpheme, as an analyzer whose dictionary lacks such spellings does.
//
// The dictionary's index forms are normalized, so an ASCII "." or "(" finds the full-width
// "．" or "（" of the dictionary: standing alone it keeps that word and its part of speech. In a
// run of symbols, a dictionary without the ASCII spellings has no word for such a symbol and
// takes the unknown word of the rest of the run ("...", "://", ")。"). This plugin does the
// same on the path: from a symbol whose text differs from its word's headword (or an unknown
// symbol), the run of morphemes whose characters are all SYMBOL becomes the lattice word that
// spans it exactly — the unknown word of the run, with the costs the OOV provider gave it.
// Without such a lattice word (a run longer than the provider groups) the run stays as it is.
//
// Settings: none.
//
// Thread-safety: read-only after set-up.
#pragma once

#include "analysis/plugin/path_rewrite_plugin.h"

namespace varezuzad::plugin {

class JoinSymbolRunPlugin final : public PathRewritePlugin {
 public:
  Status set_up(const nlohmann::json& settings, const config::Config& config, dic::Grammar& grammar) override;
  Result<std::vector<analysis::ResultNode>> rewrite(const input_text::InputBuffer& buffer,
                                                    std::vector<analysis::ResultNode> path,
                                                    const analysis::Lattice& lattice,
                                                    const dic::LexiconSet& lexicon) const override;
};

}  // namespace varezuzad::plugin
