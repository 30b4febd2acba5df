/*
 * Defines the AnalysisContext factories for the assembled dictionary: borrowing() takes pointers
 * to its lexicon set, grammar, categories and every plugin in list order, and of() then keeps the
 * dictionary alive through owner.
 */
#include "analysis/analysis_context.h"

namespace varezuzad::analysis {

AnalysisContext AnalysisContext::borrowing(const dic::AssembledDictionary& dictionary) {
  AnalysisContext c;
  c.lexicon = &dictionary.lexicon_set();
  c.grammar = &dictionary.grammar();
  c.categories = &dictionary.character_categories();
  for (const plugin::InputTextPlugin& p : dictionary.input_text_plugins()) c.input_text.push_back(&p);
  for (const plugin::OovProviderPlugin& p : dictionary.oov_provider_plugins()) c.oov.push_back(&p);
  for (const plugin::PathRewritePlugin& p : dictionary.path_rewrite_plugins()) c.path_rewrite.push_back(&p);
  c.connect_across_spaces = dictionary.connect_across_spaces();
  return c;
}

AnalysisContext AnalysisContext::of(std::shared_ptr<const dic::AssembledDictionary> dictionary) {
  AnalysisContext c = borrowing(*dictionary);
  c.owner = std::move(dictionary);
  return c;
}

}  // namespace varezuzad::analysis
