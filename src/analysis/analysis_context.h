// AnalysisContext: what one analysis reads from a working dictionary — the lexicon set, the
// grammar, the character categories and the plugin chains in configuration order — plus an
// owner handle that keeps all of it alive while a tokenizer or morpheme list uses it.
//
// Any dictionary that exposes those parts can hand out a context (`WorkingDictionary`); the
// assembled dictionary is the one the library builds, and tests build contexts over small
// dictionaries and fake plugins. Analysis therefore does not depend on how a dictionary is
// assembled.
//
// Thread-safety: everything it points to is read-only while analyses run; a context may be
// copied and shared by any number of tokenizers.
#pragma once

#include <concepts>
#include <memory>
#include <vector>

#include "analysis/plugin/input_text_plugin.h"
#include "analysis/plugin/oov_provider_plugin.h"
#include "analysis/plugin/path_rewrite_plugin.h"
#include "dic/character_category.h"
#include "dic/grammar.h"
#include "dic/lexicon_set.h"

namespace varezuzad::analysis {

// A dictionary an analysis can run against: its lexicon set, grammar, character categories
// and the plugin lists it calls, each list iterable as const plugin references. A dictionary
// may also say whether runs of white space are bridged (`connect_across_spaces()`).
template <typename D>
concept WorkingDictionary = requires(const D& d) {
  { d.lexicon_set() } -> std::convertible_to<const dic::LexiconSet&>;
  { d.grammar() } -> std::convertible_to<const dic::Grammar&>;
  { d.character_categories() } -> std::convertible_to<const dic::CharacterCategory&>;
  { *d.input_text_plugins().begin() } -> std::convertible_to<const plugin::InputTextPlugin&>;
  { *d.oov_provider_plugins().begin() } -> std::convertible_to<const plugin::OovProviderPlugin&>;
  { *d.path_rewrite_plugins().begin() } -> std::convertible_to<const plugin::PathRewritePlugin&>;
};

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

  // A context over `dictionary`, keeping it alive.
  template <WorkingDictionary D>
  static AnalysisContext of(std::shared_ptr<const D> dictionary) {
    AnalysisContext c = borrowing(*dictionary);
    c.owner = std::move(dictionary);
    return c;
  }

  // The same without ownership: the caller keeps `dictionary` alive (used during assembly).
  template <WorkingDictionary D>
  static AnalysisContext borrowing(const D& dictionary) {
    AnalysisContext c;
    c.lexicon = &dictionary.lexicon_set();
    c.grammar = &dictionary.grammar();
    c.categories = &dictionary.character_categories();
    for (const plugin::InputTextPlugin& p : dictionary.input_text_plugins()) c.input_text.push_back(&p);
    for (const plugin::OovProviderPlugin& p : dictionary.oov_provider_plugins()) c.oov.push_back(&p);
    for (const plugin::PathRewritePlugin& p : dictionary.path_rewrite_plugins()) c.path_rewrite.push_back(&p);
    if constexpr (requires { dictionary.connect_across_spaces(); }) {
      c.connect_across_spaces = dictionary.connect_across_spaces();
    }
    return c;
  }
};

}  // namespace varezuzad::analysis
