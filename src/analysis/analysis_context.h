// AnalysisContext: what one analysis reads from a working dictionary — the lexicon set, the
// grammar, the character categories and the plugin chains in configuration order — plus an
// owner handle that keeps all of it alive while a tokenizer or morpheme list uses it.
//
// The assembled dictionary hands out a context over itself; tests build one over a small
// dictionary and fake plugins.
//
// Thread-safety: everything it points to is read-only while analyses run; a context may be
// copied and shared by any number of tokenizers.
#pragma once

#include <memory>
#include <vector>

#include "dic/assembled_dictionary.h"
#include "dic/character_category.h"
#include "dic/grammar.h"
#include "dic/lexicon_set.h"
#include "plugin/input_text_plugin.h"
#include "plugin/oov_provider_plugin.h"
#include "plugin/path_rewrite_plugin.h"

namespace varezuzad::analysis {

struct AnalysisContext {
  const dic::LexiconSet* lexicon = nullptr;
  const dic::Grammar* grammar = nullptr;
  const dic::CharacterCategory* categories = nullptr;
  std::vector<const plugin::InputTextPlugin*> input_text;
  std::vector<const plugin::OovProviderPlugin*> oov;
  std::vector<const plugin::PathRewritePlugin*> path_rewrite;
  // Runs of white space (SPACE characters) are bridged in the lattice: the word after a run
  // connects to the words before it, and the run stays a morpheme of its own.
  bool connect_across_spaces = false;
  // Keeps the pointed-to dictionary alive (may be null when the caller guarantees it).
  std::shared_ptr<const void> owner;

  // A context over an assembled dictionary, keeping it alive.
  static AnalysisContext of(std::shared_ptr<const dic::AssembledDictionary> dictionary);
  // The same without ownership: the caller keeps `dictionary` alive (used during assembly).
  static AnalysisContext borrowing(const dic::AssembledDictionary& dictionary);
};

}  // namespace varezuzad::analysis
