// AssembledDictionary: the working dictionary every analysis reads — the system dictionary and
// the user dictionaries stacked on it (lexicon set), their shared grammar (POS list, connection
// matrix, character categories) and the four plugin lists.
//
// `assemble` builds one from a built configuration in a fixed order: system dictionary, user
// dictionaries, character definition (installed in the grammar before plugins are set up),
// lexicon set, plugins (with the connection-cost edits), then for each user dictionary its
// compatibility check, open-cost pass, and joining the set. The first failure ends it and
// nothing is kept.
//
// Thread-safety: immutable once assemble() returns; shared read-only by any number of threads.
// Destruction destroys the plugin objects before closing the libraries they came from, and
// keeps the mapped files alive until everything reading them is gone.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "config/config.h"
#include "dic/format/description.h"
#include "dic/dictionary_file.h"
#include "dic/grammar.h"
#include "dic/lexicon/open_costs.h"
#include "dic/lexicon_set.h"
#include "plugin/load_plugins.h"
#include "util/error.h"

namespace varezuzad::dic {

class AssembledDictionary;

// Analyses one headword with the dictionary assembled so far (the whole pipeline in mode C, no
// splitting) for the open-cost pass of user dictionaries: analysis::analyze_headword
// (dic/assembly/headword_analysis.h), or a stand-in in tests. It returns the best path's
// internal cost (total at the last morpheme minus total at the first; 0 for an empty path) and
// its number of morphemes; the assembly turns that into the cost.
using HeadwordAnalysisFunction =
    std::function<Result<HeadwordAnalysis>(const AssembledDictionary& dictionary, std::string_view headword)>;

class AssembledDictionary {
 public:
  const Grammar& grammar() const { return grammar_; }
  const CharacterCategory& character_categories() const { return grammar_.character_categories(); }
  const LexiconSet& lexicon_set() const { return *lexicon_set_; }
  // The system dictionary's header (signature, description, build time).
  const Description& system_description() const { return system_description_; }

  const plugin::PluginList<plugin::ConnectionCostPlugin>& connection_cost_plugins() const {
    return plugins_.connection_cost;
  }
  const plugin::PluginList<plugin::InputTextPlugin>& input_text_plugins() const { return plugins_.input_text; }
  const plugin::PluginList<plugin::OovProviderPlugin>& oov_provider_plugins() const { return plugins_.oov_provider; }
  const plugin::PluginList<plugin::PathRewritePlugin>& path_rewrite_plugins() const { return plugins_.path_rewrite; }
  // The configuration's "connectAcrossSpaces", read by every analysis.
  bool connect_across_spaces() const { return connect_across_spaces_; }

 private:
  friend Result<std::shared_ptr<const AssembledDictionary>> assemble(const config::Config& config,
                                                                     const HeadwordAnalysisFunction& analyze);

  // Members are destroyed bottom-up: plugins first, the mapped files last.
  std::vector<std::shared_ptr<const DictionaryFile>> files_;
  Description system_description_;
  Grammar grammar_;
  std::optional<LexiconSet> lexicon_set_;
  plugin::PluginLists plugins_;
  bool connect_across_spaces_ = false;
};

// Assembles the dictionary of `config`. `analyze` computes the open costs of user dictionary
// entries (cost -32768); when it is empty, a user dictionary with such entries fails the
// assembly with InvalidDataFormat.
Result<std::shared_ptr<const AssembledDictionary>> assemble(const config::Config& config,
                                                            const HeadwordAnalysisFunction& analyze = {});

}  // namespace varezuzad::dic
