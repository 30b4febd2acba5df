// TextNormalizer: runs only the input-text stage (normalization) of the analyzer and returns
// the rewritten text. Without a dictionary it uses the default plugin with the compiled-in
// rewrite.def; with one, that dictionary's input-text plugin chain.
#pragma once

#include <memory>
#include <vector>

#include "analysis/plugin/input_text_plugin.h"
#include "py_ref.h"

namespace varezuzad::py {

// A chain of input-text plugins and the object that keeps them alive (a dictionary handle,
// or the normalizer's own default plugin).
struct InputTextChain {
  std::shared_ptr<const void> owner;
  std::vector<const plugin::InputTextPlugin*> plugins;
};

// How the Dictionary unit lends its chain: returns 1 with `out` filled when `object` is a
// Dictionary, 0 when it is not (the constructor then raises TypeError), -1 with a Python
// error set when it is one but cannot be used (closed).
using DictionaryChainProvider = int (*)(PyObject* object, InputTextChain& out);
void set_dictionary_chain_provider(DictionaryChainProvider provider);

// A new TextNormalizer over `chain` (for Dictionary.text_normalizer()); nullptr with an error set.
PyObject* new_text_normalizer(InputTextChain chain);

int add_text_normalizer(PyObject* module);

}  // namespace varezuzad::py
