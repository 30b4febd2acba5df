#include "text_normalizer.h"

#include <atomic>
#include <new>

#include "args.h"
#include "config/config.h"
#include "module_items.h"
#include "plugin/input_text/default_input_text_plugin.h"
#include "py_errors.h"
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

std::atomic<DictionaryChainProvider> chain_provider{nullptr};
PyObject* normalizer_type = nullptr;  // owned by the module; set in add_text_normalizer

struct TextNormalizerObject {
  PyObject_HEAD
  UseState state;
  InputTextChain chain;
  input_text::InputBuffer buffer;
};

// The default chain: one DefaultInputTextPlugin whose only resource root is the embedded one.
Result<InputTextChain> default_chain() {
  auto plugin = std::make_shared<plugin::DefaultInputTextPlugin>();
  const config::Config config = config::ConfigBuilder::empty().embedded_root_last().build();
  VZ_RETURN_IF_ERROR(plugin->configure(nlohmann::json::object(), config));
  InputTextChain chain;
  chain.plugins.push_back(plugin.get());
  chain.owner = std::move(plugin);
  return chain;
}

PyObject* allocate(PyTypeObject* type, InputTextChain chain) {
  auto* self = reinterpret_cast<TextNormalizerObject*>(type->tp_alloc(type, 0));
  if (self == nullptr) return nullptr;
  new (&self->state) UseState();
  new (&self->chain) InputTextChain(std::move(chain));
  new (&self->buffer) input_text::InputBuffer();
  return reinterpret_cast<PyObject*>(self);
}

PyObject* normalizer_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  static const char* const kNames[] = {"dictionary"};
  static const Signature kSignature{"TextNormalizer", kNames, 0};
  PyObject* bound[1];
  if (!bind_call_arguments(kSignature, args, kwargs, bound)) return nullptr;

  InputTextChain chain;
  if (given(bound[0])) {
    const DictionaryChainProvider provider = chain_provider.load();
    const int found = provider == nullptr ? 0 : provider(bound[0], chain);
    if (found < 0) return nullptr;
    if (found == 0) {
      PyErr_Format(PyExc_TypeError, "argument 'dictionary' must be Dictionary or None, not %s",
                   Py_TYPE(bound[0])->tp_name);
      return nullptr;
    }
  } else {
    auto built = default_chain();
    if (!built) return raise_error(built.error());
    chain = std::move(*built);
  }
  return allocate(type, std::move(chain));
}

void normalizer_dealloc(PyObject* object) {
  auto* self = reinterpret_cast<TextNormalizerObject*>(object);
  PyTypeObject* type = Py_TYPE(object);
  self->buffer.~InputBuffer();
  self->chain.~InputTextChain();
  self->state.~UseState();
  type->tp_free(object);
  Py_DECREF(type);
}

PyObject* normalizer_normalize(PyObject* object, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  static const char* const kNames[] = {"text"};
  static const Signature kSignature{"normalize", kNames, 1};
  auto* self = reinterpret_cast<TextNormalizerObject*>(object);
  ExclusiveUse use(self->state);
  if (!use) return raise_runtime(kAlreadyBorrowed);

  PyObject* bound[1];
  if (!bind_arguments(kSignature, args, nargs, kwnames, bound)) return nullptr;
  std::string_view text;
  if (!text_argument(bound[0], "text", text)) return nullptr;

  Status status;
  input_text::InputBuffer& buffer = self->buffer;
  const InputTextChain& chain = self->chain;
  Py_BEGIN_ALLOW_THREADS
  buffer.reset();
  buffer.push_str(text);
  status = buffer.start_build();
  for (size_t i = 0; status && i < chain.plugins.size(); ++i) status = chain.plugins[i]->rewrite(buffer);
  Py_END_ALLOW_THREADS
  if (!status) return raise_error(kContext, status.error());
  return to_str(buffer.current());
}

PyMethodDef normalizer_methods[] = {
    {"normalize", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(normalizer_normalize)),
     METH_FASTCALL | METH_KEYWORDS, kNormalizeDoc},
    {nullptr, nullptr, 0, nullptr},
};

PyType_Slot normalizer_slots[] = {
    {Py_tp_new, reinterpret_cast<void*>(normalizer_new)},
    {Py_tp_dealloc, reinterpret_cast<void*>(normalizer_dealloc)},
    {Py_tp_methods, normalizer_methods},
    {Py_tp_doc, const_cast<char*>(kClassDoc)},
    {0, nullptr},
};

PyType_Spec normalizer_spec = {
    "varezuzad.TextNormalizer",
    sizeof(TextNormalizerObject),
    0,
    Py_TPFLAGS_DEFAULT,  // not a base type: no subclassing
    normalizer_slots,
};

}  // namespace

void set_dictionary_chain_provider(DictionaryChainProvider provider) { chain_provider.store(provider); }

PyObject* new_text_normalizer(InputTextChain chain) {
  if (normalizer_type == nullptr) return raise_internal("TextNormalizer type is not initialised");
  return allocate(reinterpret_cast<PyTypeObject*>(normalizer_type), std::move(chain));
}

int add_text_normalizer(PyObject* module) {
  PyRef type = PyRef::steal(PyType_FromSpec(&normalizer_spec));
  if (!type) return -1;
  if (add_type(module, type.get(), "TextNormalizer", "varezuzad") < 0) return -1;
  normalizer_type = type.get();  // the module keeps the reference
  return 0;
}

}  // namespace varezuzad::py
