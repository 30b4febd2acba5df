// TextNormalizer: runs only the input-text stage (normalization) of the analyzer and returns
// the rewritten text. Without a dictionary it uses the default plugin with the compiled-in
// rewrite.def; with one, that dictionary's input-text plugin chain.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "analysis/plugin/input_text_plugin.h"
#include "dictionary_handle.h"
#include "input_text/buffer.h"
#include "py_ref.h"

namespace varezuzad::py {

// A chain of input-text plugins and the object that keeps them alive (a dictionary handle,
// or the normalizer's own default plugin).
struct InputTextChain {
  std::shared_ptr<const void> owner;
  std::vector<const plugin::InputTextPlugin*> plugins;

  // Resets `buffer` to `text` and runs the plugins in order, stopping at the first failure;
  // the buffer then holds the rewritten text. Needs no GIL.
  Status rewrite(input_text::InputBuffer& buffer, std::string_view text) const;
};

// The input-text plugins of a loaded dictionary.
InputTextChain input_text_chain(const Handle& handle);

// A new TextNormalizer over `chain` (for Dictionary.text_normalizer()); nullptr with an error set.
PyObject* new_text_normalizer(InputTextChain chain);

int add_text_normalizer(PyObject* module);

}  // namespace varezuzad::py
