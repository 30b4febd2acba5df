/*
 * Backs the Python TextNormalizer type: each object holds an InputTextChain, a reusable
 * InputBuffer and a use state, and normalize() runs the chain over one string and returns the
 * buffer's current text as a str. The chain either borrows a dictionary handle's input-text plugin
 * pointers, with the handle kept alive as owner, or comes from default_chain(), which configures
 * one DefaultInputTextPlugin and makes it the owner. normalize() takes exclusive use before
 * touching the buffer, because that buffer is per-object state changed while the GIL is released.
 */
#include "text_normalizer.h"

#include "args.h"
#include "config/config.h"
#include "module_items.h"
#include "plugin/input_text/default_input_text_plugin.h"
#include "py_call.h"
#include "py_errors.h"
#include "py_text.h"
#include "use_state.h"

namespace varezuzad::py {
namespace {

constexpr const char* kClassDoc =
    "TextNormalizer(dictionary=None) -> TextNormalizer\n"
    "--\n"
    "\n"
    "Normalizes text the way the analyzer does before analysis.\n"
    "\n"
    "Applies the input-text plugins to the raw input text and returns the rewritten text.\n"
    "No morphological analysis is performed, so this does not return the normalized forms\n"
    "of morphemes. With a dictionary, that dictionary's input-text plugins are used;\n"
    "without one, the default input-text normalization (the compiled-in rewrite.def,\n"
    "lowercasing and NFKC) is used.";

constexpr const char* kNormalizeDoc =
    "normalize(self, /, text: str) -> str\n"
    "--\n"
    "\n"
    "Applies the input-text plugins to the text and returns the rewritten text.";

constexpr const char* kContext = "Error during text normalization";

// The value of a TextNormalizer object.
struct TextNormalizerObject {
  InputTextChain chain;
  // Reused across normalize() calls; rewrite() resets it first, so between calls it only carries
  // the last result.
  input_text::InputBuffer buffer;
  UseState state;
};

using NormalizerType = PyType<TextNormalizerObject>;

// The default chain: one DefaultInputTextPlugin whose only resource root is the embedded one.
Result<InputTextChain> default_chain() {
  auto plugin = std::make_shared<plugin::DefaultInputTextPlugin>();
  const config::Config config = config::ConfigBuilder::empty().embedded_root_last().build();
  VZ_RETURN_IF_ERROR(plugin->configure(nlohmann::json::object(), config));
  InputTextChain chain;
  // The raw pointer is taken before the shared_ptr is moved into owner; moving the shared_ptr does
  // not move the plugin, so the pointer stays valid.
  chain.plugins.push_back(plugin.get());
  chain.owner = std::move(plugin);
  return chain;
}

PyObject* normalizer_new(PyTypeObject*, PyObject* args, PyObject* kwargs) {
  static const char* const kNames[] = {"dictionary"};
  static const Signature kSignature{"TextNormalizer", kNames, 0};
  PyObject* bound[1];
  if (!bind_call_arguments(kSignature, args, kwargs, bound)) return nullptr;

  InputTextChain chain;
  if (given(bound[0])) {
    Handle handle;
    // Negative means an error is already set, zero means the argument is not a dictionary, and any
    // other value means handle was filled.
    const int found = dictionary_handle_of(bound[0], handle);
    if (found < 0) return nullptr;
    if (found == 0) {
      wrong_argument_type("dictionary", "Dictionary or None", bound[0]);
      return nullptr;
    }
    chain = input_text_chain(handle);
  } else {
    // Without a dictionary, a fresh default chain is configured for this object alone; a
    // configuration failure is raised as a Python error.
    auto built = default_chain();
    if (!built) return raise_error(built.error());
    chain = std::move(*built);
  }
  return NormalizerType::make(std::move(chain));
}

PyObject* normalizer_normalize(TextNormalizerObject& self, CallArgs call) {
  static const char* const kNames[] = {"text"};
  static const Signature kSignature{"normalize", kNames, 1};
  // Exclusive use is taken before the arguments are bound, so a concurrent second call fails with
  // kAlreadyBorrowed even if its arguments are bad.
  ExclusiveUse use(self.state);
  if (!use) return raise_runtime(kAlreadyBorrowed);

  PyObject* bound[1];
  if (!bind_arguments(kSignature, call, bound)) return nullptr;
  std::string_view text;
  if (!text_argument(bound[0], "text", text)) return nullptr;

  Status status;
  {
    // The GIL is released while the plugins run; only the exclusive use guard keeps other threads
    // away from self.buffer meanwhile.
    WithoutGil unlocked;
    status = self.chain.rewrite(self.buffer, text);
  }
  if (!status) return raise_error(kContext, status.error());
  return to_str(self.buffer.current());
}

PyMethodDef normalizer_methods[] = {
    method<normalizer_normalize>("normalize", kNormalizeDoc),
    kEndOfMethods,
};

}  // namespace

Status InputTextChain::rewrite(input_text::InputBuffer& buffer, std::string_view text) const {
  // Resetting first keeps text from an earlier call out of this one, and start_build must follow
  // push_str before any plugin may rewrite.
  buffer.reset();
  buffer.push_str(text);
  VZ_RETURN_IF_ERROR(buffer.start_build());
  // Plugins run in vector order, and the first failing status returns at once, leaving the buffer
  // only partly rewritten.
  for (const plugin::InputTextPlugin* plugin : plugins) VZ_RETURN_IF_ERROR(plugin->rewrite(buffer));
  return {};
}

InputTextChain input_text_chain(const Handle& handle) {
  InputTextChain chain;
  // The plugin pointers are copied from the handle's analysis context; they stay valid because the
  // handle itself becomes the owner.
  chain.plugins = handle->context.input_text;
  chain.owner = handle;
  return chain;
}

PyObject* new_text_normalizer(InputTextChain chain) { return NormalizerType::make(std::move(chain)); }

int add_text_normalizer(PyObject* module) {
  return add_type(module, NormalizerType::create({
                              .name = "varezuzad.TextNormalizer",
                              .module = "varezuzad",
                              .doc = kClassDoc,
                              .slots = {slot<Py_tp_new, normalizer_new>(), {Py_tp_methods, normalizer_methods}},
                          }));
}

}  // namespace varezuzad::py
