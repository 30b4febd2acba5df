// Dictionary and DictionaryEntryIterator: opening the configured dictionaries and handing out
// tokenizers, lookups, entries and text normalizers that share the loaded dictionary.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "dic/assembly/headword_analysis.h"
#include "args.h"
#include "config/config.h"
#include "dictionary_handle.h"
#include "module_items.h"
#include "morpheme.h"
#include "pickling.h"
#include "pos_matcher.h"
#include "pretokenizer.h"
#include "py_call.h"
#include "py_errors.h"
#include "py_text.h"
#include "text_normalizer.h"
#include "tokenizer.h"
#include "use_state.h"

namespace varezuzad::py {
namespace {

namespace fs = std::filesystem;
using dic::InfoSubset;
using dic::WordId;

constexpr const char* kClassDoc =
    "Dictionary(config_path=None, resource_dir=None, dict=None, dict_type=None, *, config=None) -> Dictionary\n"
    "--\n"
    "\n"
    "A loaded system dictionary with its user dictionaries and plugins.\n"
    "\n"
    "The default settings file of the package is read first; a given configuration is merged\n"
    "over it. Without a system dictionary in the configuration and without `dict`, the \"core\"\n"
    "dictionary package is used.\n"
    "\n"
    ":param config_path: a varezuzad.Config, a path of a configuration JSON file, or a str\n"
    "    holding configuration JSON text.\n"
    ":param resource_dir: a directory searched first for the resources named in the configuration.\n"
    ":param dict: the system dictionary: a dictionary type (\"core\", \"small\", \"full\") or the\n"
    "    path of a compiled dictionary file. It wins over the configuration's \"systemDict\".\n"
    ":param dict_type: deprecated alias of dict.\n"
    ":param config: alias of config_path (use only one of them).\n"
    ":type config_path: Config | str | None\n"
    ":type resource_dir: pathlib.Path | str | None\n"
    ":type dict: str | None\n"
    ":type dict_type: str | None\n"
    ":type config: Config | str | None";

// Prefixed to the errors that dic::assemble and make_handle report in open_dictionary.
constexpr const char* kConstructContext = "Error while constructing dictionary";
// Raised through Open when a method is called on a Dictionary whose handle close() has reset.
constexpr const char* kClosed = "Dictionary is already closed";

// The value of a Dictionary object.
struct DictionaryObject {
  // A copy made by __copy__ holds the same handle, so resetting it here releases only this
  // object's share of the loaded dictionary.
  Handle handle;  // null after close()
  // Kept apart from the handle so that dictionary_repr and __copy__ still work after close().
  config::Config config;
  // Guards the object: Open, __reduce__ and __copy__ take shared use, close() takes exclusive use,
  // and each fails while the other kind is held.
  UseState state;
};

using DictionaryType = PyType<DictionaryObject>;

// The three dictionary type names, tested both on the `dict` argument and on the configuration's
// system dictionary value.
bool is_type_name(std::string_view value) { return value == "core" || value == "full" || value == "small"; }

// The error_code overload turns a failing check (a missing or unreadable path) into false instead
// of an exception thrown through the C API.
bool is_regular_file(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

// Same as is_regular_file: a failing check gives false.
bool is_directory(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

// An attribute of the package `varezuzad`, read at every use (new reference).
PyRef package_attribute(const char* name) {
  // After the first import the package comes from sys.modules, so each use costs only an attribute
  // lookup, and a replaced attribute is seen at once.
  PyRef package = PyRef::steal(PyImport_ImportModule("varezuzad"));
  if (!package) return {};
  return PyRef::steal(PyObject_GetAttrString(package.get(), name));
}

// A str attribute of the package; TypeError when it is not a str.
std::optional<std::string> package_text(const char* name) {
  PyRef value = package_attribute(name);
  if (!value) return std::nullopt;
  if (!PyUnicode_Check(value.get())) {
    PyErr_Format(PyExc_TypeError, "varezuzad.%s must be str, not %s", name, Py_TYPE(value.get())->tp_name);
    return std::nullopt;
  }
  // The UTF-8 buffer belongs to the str object, which `value` releases on return; the next line
  // copies it out first.
  const char* data = PyUnicode_AsUTF8(value.get());
  if (data == nullptr) return std::nullopt;
  return std::string(data);
}

// varezuzad._find_dict_path(name); its exceptions propagate.
std::optional<std::string> find_dict_path(std::string_view name) {
  PyRef function = package_attribute("_find_dict_path");
  if (!function) return std::nullopt;
  PyRef argument = PyRef::steal(to_str(name));
  if (!argument) return std::nullopt;
  PyRef result = PyRef::steal(PyObject_CallOneArg(function.get(), argument.get()));
  if (!result) return std::nullopt;
  std::string path;
  // The result may be any object path_argument accepts; anything else raises with this name as the
  // argument.
  if (!path_argument(result.get(), "_find_dict_path result", path)) return std::nullopt;
  return path;
}

// The settings file and resource directory a dictionary package ships for itself
// (varezuzad._dictionary_defaults(name): None, or a tuple of two str); its exceptions propagate.
// Returns false with the exception set; `out` stays empty for None.
bool package_defaults(std::string_view name, std::optional<std::pair<std::string, std::string>>& out) {
  PyRef function = package_attribute("_dictionary_defaults");
  if (!function) return false;
  PyRef argument = PyRef::steal(to_str(name));
  if (!argument) return false;
  PyRef result = PyRef::steal(PyObject_CallOneArg(function.get(), argument.get()));
  if (!result) return false;
  // None means the package ships no settings: true is returned, `out` stays empty and
  // open_dictionary falls back to the package-wide defaults.
  if (result.get() == Py_None) return true;
  if (!PyTuple_Check(result.get()) || PyTuple_GET_SIZE(result.get()) != 2) {
    return wrong_argument_type("_dictionary_defaults result", "tuple[str, str] | None", result.get());
  }
  std::pair<std::string, std::string> paths;
  // Both items must convert; the first is the settings file, the second the resource directory.
  if (!path_argument(PyTuple_GET_ITEM(result.get(), 0), "_dictionary_defaults result", paths.first) ||
      !path_argument(PyTuple_GET_ITEM(result.get(), 1), "_dictionary_defaults result", paths.second)) {
    return false;
  }
  out = std::move(paths);
  return true;
}

std::optional<config::ConfigBuilder> read_config_file(const std::string& path) {
  // A file that cannot be read or parsed raises with its path in the message.
  auto builder = config::ConfigBuilder::from_file(path);
  if (!builder) {
    raise_error(path, builder.error());
    return std::nullopt;
  }
  return std::move(*builder);
}

std::optional<config::ConfigBuilder> wrong_config(PyObject* value) {
  // Returns nullopt so that callers can return its result directly.
  raise_message("config should be varezuzad.Config or str which represents a file path or json obj, was " +
                value_and_type(value));
  return std::nullopt;
}

// `path` made absolute against the working directory (as given when that is unknown).
std::string absolute_path(const std::string& path) {
  std::error_code ec;
  // fs::absolute does not need the path to exist; only a failure such as an unknown working
  // directory leaves the path as given.
  fs::path absolute = fs::absolute(path, ec);
  return ec ? path : absolute.string();
}

// The builder of a config str; `recipe` gets its form for the recipe: the JSON text itself, or
// the file's absolute path.
std::optional<config::ConfigBuilder> config_from_text(PyObject* value, PyRef& recipe) {
  Py_ssize_t size = 0;
  // Fails with the Python error set for a str that has no UTF-8 form.
  const char* data = PyUnicode_AsUTF8AndSize(value, &size);
  if (data == nullptr) return std::nullopt;
  const std::string_view text(data, static_cast<size_t>(size));
  // Only the outer braces decide: "{}" or any text starting with '{' and ending with '}' is read
  // as JSON; anything else is taken as a file path.
  if (text.size() >= 2 && text.front() == '{' && text.back() == '}') {
    auto builder = config::ConfigBuilder::from_bytes(text);
    if (!builder) {
      raise_error(builder.error());
      return std::nullopt;
    }
    // The recipe keeps the JSON str itself, so reopening elsewhere needs no file.
    recipe = PyRef::borrow(value);
    return std::move(*builder);
  }
  const std::string path(text);
  if (is_regular_file(path)) {
    // The recipe records the absolute path, while the file is read through the path as given; both
    // name the same file from this working directory.
    recipe = PyRef::steal(to_str(absolute_path(path)));
    if (!recipe) return std::nullopt;
    return read_config_file(path);
  }
  // Reached for a path that is missing or is a directory, since is_regular_file is false for both.
  raise_message("config file [" + path + "] do not exist or is not a file");
  return std::nullopt;
}

// The builder of a `config`/`config_path` argument, and its form for the recipe (a Config
// is recorded as its JSON text).
std::optional<config::ConfigBuilder> config_from_argument(PyObject* value, PyRef& recipe) {
  // A str goes straight to config_from_text; any other object must be an instance of
  // varezuzad.config.Config.
  if (PyUnicode_Check(value)) return config_from_text(value, recipe);
  PyRef module = PyRef::steal(PyImport_ImportModule("varezuzad.config"));
  if (!module) return std::nullopt;
  PyRef config_class = PyRef::steal(PyObject_GetAttrString(module.get(), "Config"));
  if (!config_class) return std::nullopt;
  const int is_config = PyObject_IsInstance(value, config_class.get());
  if (is_config < 0) return std::nullopt;
  if (!is_config) return wrong_config(value);
  // A Config is turned into JSON text by its as_jsons() method and then read like a JSON str, so
  // its recipe form is that text.
  PyRef jsons = PyRef::steal(PyObject_CallMethod(value, "as_jsons", nullptr));
  if (!jsons) return std::nullopt;
  // as_jsons() must return a str; any other result is reported as a wrong configuration, naming
  // that result.
  if (!PyUnicode_Check(jsons.get())) return wrong_config(jsons.get());
  return config_from_text(jsons.get(), recipe);
}

// A path from _find_dict_path that must exist.
std::optional<std::string> packaged_dictionary(std::string_view name) {
  auto path = find_dict_path(name);
  if (!path) return std::nullopt;
  std::error_code ec;
  // _find_dict_path may return a path that does not exist; it is checked here, so a missing
  // dictionary package fails before assembly.
  if (!fs::exists(*path, ec)) {
    raise_internal("system dictionary " + *path + " did not exist");
    return std::nullopt;
  }
  return path;
}

// The shared handle of an assembled dictionary, complete before anyone shares it.
Result<Handle> make_handle(std::shared_ptr<const dic::AssembledDictionary> assembled, config::Projection projection,
                           PyRef recipe) {
  auto handle = std::make_shared<DictionaryHandle>();
  // The analysis context is made from `assembled` before the pointer is moved into the handle on
  // the next line; swapping the two lines would pass it an empty pointer.
  handle->context = analysis::AnalysisContext::of(assembled);
  handle->dictionary = std::move(assembled);
  // One empty slot per part of speech, filled on first use by DictionaryHandle::pos_tuple.
  handle->pos_tuples.resize(handle->dictionary->grammar().pos_list().size());
  handle->projection = projection;
  handle->recipe = std::move(recipe);
  // If the projector cannot be built the error returns and the handle is dropped unshared, so no
  // Dictionary ever holds one without a default projector.
  VZ_ASSIGN_OR_RETURN(handle->default_projector, Projector::build(projection, handle->dictionary->grammar()));
  return Handle(std::move(handle));
}

// What a Dictionary is opened with, its arguments bound and checked.
struct OpenRequest {
  // Borrowed from the call's arguments or from the recipe tuple, both of which outlive
  // open_dictionary.
  PyObject* config = nullptr;  // `config` or `config_path` (borrowed), or nullptr
  std::optional<std::string> resource_dir;
  // When both are given, dictionary_new keeps `dict`.
  std::optional<std::string> dict;  // `dict`, else the deprecated `dict_type`
  bool dict_type_given = false;     // warns of the deprecated parameter
  // The working directory of the process that first opened the dictionary, when reopening it
  // from a recipe: the last resource root, so that relative names that were found there
  // (instead of in a resource root) are found again.
  std::optional<std::string> base_dir;
};

// A new reference in both cases, so the caller steals it either way.
PyObject* optional_str(const std::optional<std::string>& text) {
  return text ? to_str(*text) : Py_NewRef(Py_None);
}

// The recipe tuple (config, resource_dir, dict, base_dir): what opens the same dictionary in
// another process, whatever its working directory. Relative paths are made absolute; a
// dictionary type name stays a name (resolved by the dictionary packages installed there).
PyRef make_recipe(const OpenRequest& request, PyRef config) {
  std::optional<std::string> resource_dir = request.resource_dir;
  // Every resource directory is made absolute, whether or not it exists.
  if (resource_dir) resource_dir = absolute_path(*resource_dir);
  std::optional<std::string> dict = request.dict;
  // Only a `dict` naming an existing file is made absolute; a type name such as "small" stays a
  // name, and anything else stays as given.
  if (dict && is_regular_file(*dict)) dict = absolute_path(*dict);
  std::optional<std::string> base_dir = request.base_dir;
  // On reopening, the first process's directory is carried forward, so the recipe keeps naming the
  // original directory across any number of round trips.
  if (!base_dir) {
    std::error_code ec;
    fs::path cwd = fs::current_path(ec);
    // When the working directory cannot be read, base_dir stays None in the recipe.
    if (!ec) base_dir = cwd.string();
  }
  // An empty `config` (no configuration given) is recorded as None.
  PyRef items[4] = {
      config ? config : PyRef::borrow(Py_None),
      PyRef::steal(optional_str(resource_dir)),
      PyRef::steal(optional_str(dict)),
      PyRef::steal(optional_str(base_dir)),
  };
  for (const PyRef& item : items) {
    // Any failed conversion above returns an empty PyRef with the Python error set;
    // open_dictionary treats that as failure.
    if (!item) return {};
  }
  // PyTuple_Pack takes its own references; the PyRefs release theirs on return.
  return PyRef::steal(PyTuple_Pack(4, items[0].get(), items[1].get(), items[2].get(), items[3].get()));
}

// Reads the default settings and the given configuration, settles the resource roots and the
// system dictionary, assembles the dictionary and wraps it in a new Dictionary.
PyObject* open_dictionary(const OpenRequest& request) {
  // A dictionary type chosen by `dict` brings the settings its package ships, when it ships
  // any: varezuzad's defaults fit the "core" dictionary only.
  std::optional<std::pair<std::string, std::string>> own_defaults;
  // Only a `dict` that is a type name and not an existing file asks its package for its own
  // settings; a dictionary file path uses varezuzad's defaults.
  if (request.dict && !is_regular_file(*request.dict) && is_type_name(*request.dict) &&
      !package_defaults(*request.dict, own_defaults)) {
    return nullptr;
  }
  // The package's settings file wins over varezuzad._DEFAULT_SETTINGFILE; both are read at each
  // open.
  auto default_file = own_defaults ? std::optional(own_defaults->first) : package_text("_DEFAULT_SETTINGFILE");
  if (!default_file) return nullptr;
  auto defaults = read_config_file(*default_file);
  if (!defaults) return nullptr;

  // A copy, because *defaults is used again below as the fallback of a given configuration.
  config::ConfigBuilder builder = *defaults;
  PyRef recipe_config;
  if (request.config != nullptr) {
    auto given_builder = config_from_argument(request.config, recipe_config);
    if (!given_builder) return nullptr;
    // A given configuration replaces the defaults, which stay behind it as the fallback for
    // settings it does not set.
    builder = std::move(*given_builder);
    builder.fallback(*defaults);
  }
  // `resource_dir` is placed as the first root; after it, in call order, come the default resource
  // directory, the recorded base_dir, and the embedded files.
  if (request.resource_dir) builder.root_first(*request.resource_dir);
  auto default_resources = own_defaults ? std::optional(own_defaults->second) : package_text("_DEFAULT_RESOURCEDIR");
  if (!default_resources) return nullptr;
  builder.root_last(*default_resources);
  // Only set when reopening from a recipe.
  if (request.base_dir) builder.root_last(*request.base_dir);
  // The compiled-in char.def, unk.def and rewrite.def answer for names no directory holds.
  builder.embedded_root_last();

  // The warning comes after the configuration has been read, so configuration errors are reported
  // first.
  if (request.dict_type_given &&
      !warn_deprecated("Parameter dict_type of Dictionary() is deprecated, use dict instead")) {
    return nullptr;
  }
  if (request.dict) {
    const std::string& value = *request.dict;
    // A `dict` naming an existing file always wins, even when its text is also a type name.
    if (is_regular_file(value)) {
      // Made absolute, so that a resource root holding the same relative name cannot shadow
      // the file the caller named.
      std::error_code ec;
      // fs::canonical also resolves symbolic links; on failure the path is used as given.
      const fs::path absolute = fs::canonical(value, ec);
      builder.system_dict(ec ? value : absolute.string());
    } else if (is_type_name(value)) {
      // The type name is resolved by varezuzad._find_dict_path, without the existence check that
      // packaged_dictionary adds below.
      auto path = find_dict_path(value);
      if (!path) return nullptr;
      builder.system_dict(*path);
    } else {
      // Reached for a directory, a missing path, or an unknown name: `dict` must be a file or one
      // of the three type names.
      return raise_message("invalid dictionary path " + value);
    }
  }

  // The system dictionary: a type name stands for its package, nothing (or a directory) for "core".
  const std::optional<std::string>& system = builder.system_dict_value();
  // For example, "small" is resolved to its package, "/x/system.dic" is kept as it stands, and an
  // empty value or a directory falls back to "core".
  if (system && !is_directory(*system)) {
    if (is_type_name(*system)) {
      auto path = packaged_dictionary(*system);
      if (!path) return nullptr;
      builder.system_dict(*path);
    }
  } else {
    auto path = packaged_dictionary("core");
    if (!path) return nullptr;
    builder.system_dict(*path);
  }
  // The builder has every root and the system dictionary settled only at this point, which is why
  // build() comes last.
  config::Config config = builder.build();

  // Built from the request and the recorded configuration form, not from the built Config, so it
  // repeats this call's arguments rather than the resolved paths.
  PyRef recipe = make_recipe(request, std::move(recipe_config));
  if (!recipe) return nullptr;
  // analyze_headword is handed to assembly as the function that analyses headwords.
  auto assembled = dic::assemble(config, analysis::analyze_headword);
  if (!assembled) return raise_error(kConstructContext, assembled.error());
  auto handle = make_handle(std::move(*assembled), config.projection(), std::move(recipe));
  if (!handle) return raise_error(kConstructContext, handle.error());
  // The new object owns the handle and the built Config; its use state starts out free.
  return DictionaryType::make(std::move(*handle), std::move(config));
}

PyObject* dictionary_new(PyTypeObject*, PyObject* args, PyObject* kwargs) {
  static const char* const kNames[] = {"config_path", "resource_dir", "dict", "dict_type", "config"};
  // None of the five is required, and the first four may be passed by position; `config` can only
  // be given by keyword.
  static const Signature kSignature{"Dictionary", kNames, 0, 4};
  PyObject* bound[5];
  if (!bind_call_arguments(kSignature, args, kwargs, bound)) return nullptr;
  PyObject* config_path = given(bound[0]) ? bound[0] : nullptr;
  PyObject* config_arg = given(bound[4]) ? bound[4] : nullptr;
  OpenRequest request;
  std::string resource_dir;
  if (given(bound[1])) {
    if (!path_argument(bound[1], "resource_dir", resource_dir)) return nullptr;
    request.resource_dir = std::move(resource_dir);
  }
  std::string_view dict_text;
  std::string_view dict_type_text;
  // The view points into the argument's str, which stays alive for the call; it is copied into
  // `request.dict` below.
  if (given(bound[2]) && !text_argument(bound[2], "dict", dict_text)) return nullptr;
  if (given(bound[3]) && !text_argument(bound[3], "dict_type", dict_type_text)) return nullptr;

  // Rejected before anything is read, even when both name the same configuration.
  if (config_path != nullptr && config_arg != nullptr) {
    return raise_message("Both config and config_path options were specified at the same time, use one of them");
  }
  request.config = config_path != nullptr ? config_path : config_arg;
  request.dict_type_given = given(bound[3]);
  // With both given, `dict` is used and `dict_type` only triggers the deprecation warning.
  if (given(bound[2]) || given(bound[3])) request.dict = std::string(given(bound[2]) ? dict_text : dict_type_text);
  return open_dictionary(request);
}

// Shared use of self and the open handle; false with an exception set.
class Open {
 public:
  // Shared use is held from construction until this Open object is destroyed, so a method keeps it
  // for the whole of its body.
  explicit Open(DictionaryObject& self) : self_(self), use_(self.state) {
    if (!use_) {
      // Shared use fails while another holder has exclusive use, such as close() running at the
      // same time.
      raise_runtime(kAlreadyMutablyBorrowed);
    } else if (!self_.handle) {
      raise_internal(kClosed);
    } else {
      ok_ = true;
    }
  }
  bool ok() const { return ok_; }
  // A reference into the object: it stays valid only while this Open object holds its shared use,
  // which keeps close() from resetting the handle meanwhile.
  const Handle& handle() const { return self_.handle; }

 private:
  DictionaryObject& self_;
  SharedUse use_;
  bool ok_ = false;
};

PyObject* make_tokenizer(DictionaryObject& self, CallArgs call, const char* name) {
  static const char* const kNames[] = {"mode", "fields", "projection"};
  // `name` is the method's Python name, so argument errors name tokenizer() or create(); no
  // argument is required and projection is keyword-only.
  const Signature signature{name, kNames, 0, 2};
  PyObject* bound[3];
  if (!bind_arguments(signature, call, bound)) return nullptr;
  analysis::SplitMode mode = analysis::SplitMode::C;
  if (given(bound[0]) && !convert_mode(bound[0], mode)) return nullptr;
  uint32_t subset = 0;
  if (!convert_fields(bound[1], subset)) return nullptr;
  std::string_view projection_text;
  if (given(bound[2]) && !text_argument(bound[2], "projection", projection_text)) return nullptr;

  // Taken only after every argument has been checked, so a bad argument never touches the use
  // state.
  Open open(self);
  if (!open.ok()) return nullptr;
  const Handle& handle = open.handle();
  // Without a `projection` argument the tokenizer shares the dictionary's default projector.
  ProjectorRef projector = handle->default_projector;
  config::Projection projection = handle->projection;
  if (given(bound[2])) {
    auto parsed = config::parse_projection(projection_text);
    if (!parsed) return raise_error(parsed.error());
    projection = *parsed;
    // A projection given here gets its own projector, built against this dictionary's grammar.
    auto built = Projector::build(projection, handle->dictionary->grammar());
    if (!built) return raise_error(built.error());
    projector = std::move(*built);
  }
  // The field that the projection reads is always loaded; for example, fields={"pos"} with a
  // projection reading the normalized form loads both.
  subset |= Projector::field_of(projection);
  return new_tokenizer(handle, mode, subset, std::move(projector));
}

PyObject* d_tokenizer(DictionaryObject& self, CallArgs call) { return make_tokenizer(self, call, "tokenizer"); }

PyObject* d_create(DictionaryObject& self, CallArgs call) {
  // The warning is issued before the arguments are read, so even a call with bad arguments warns
  // first.
  if (!warn_deprecated("Dictionary.create() is deprecated, use Dictionary.tokenizer() instead")) return nullptr;
  return make_tokenizer(self, call, "create");
}

PyObject* d_lookup(DictionaryObject& self, CallArgs call) {
  static const char* const kNames[] = {"surface", "out"};
  static const Signature kSignature{"lookup", kNames, 1};
  PyObject* bound[2];
  if (!bind_arguments(kSignature, call, bound)) return nullptr;
  std::string_view surface;
  if (!text_argument(bound[0], "surface", surface)) return nullptr;
  Open open(self);
  if (!open.ok()) return nullptr;
  const Handle& handle = open.handle();
  PyObject* out = nullptr;
  // Checked after Open, so a closed Dictionary fails first with kClosed.
  if (!out_argument(bound[1], out)) return nullptr;
  ResultList target;
  // Fills the given MorphemeList, or makes a new one when `out` is absent.
  if (!target.take(out, handle, handle->default_projector)) return nullptr;
  analysis::MorphemeList& core = target->rebind_analysed(handle, handle->default_projector);
  if (auto found = core.lookup_into(surface, InfoSubset{InfoSubset::kAll}); !found) {
    // On a failed lookup the list is cleared, so a reused `out` holds no partial result when the
    // error is raised.
    core.mutable_path().clear();
    return raise_error(surface, found.error());
  }
  return target.release();
}

// `text` as the input-text plugins rewrite it.
Result<std::string> normalize_text(const InputTextChain& chain, input_text::InputBuffer& buffer,
                                   std::string_view text) {
  // `buffer` is reused from call to call, so its current text is copied out before the next
  // rewrite replaces it.
  VZ_RETURN_IF_ERROR(chain.rewrite(buffer, text));
  return std::string(buffer.current());
}

PyObject* d_lookup_all_entries(DictionaryObject& self, CallArgs call) {
  static const char* const kNames[] = {"surface", "out"};
  static const Signature kSignature{"lookup_all_entries", kNames, 1};
  PyObject* bound[2];
  if (!bind_arguments(kSignature, call, bound)) return nullptr;
  std::string_view surface;
  if (!text_argument(bound[0], "surface", surface)) return nullptr;
  PyObject* out = nullptr;
  if (!out_argument(bound[1], out)) return nullptr;
  Open open(self);
  if (!open.ok()) return nullptr;
  const Handle& handle = open.handle();

  const InputTextChain chain = input_text_chain(handle);
  input_text::InputBuffer buffer;
  // The query is normalized once; every headword below goes through the same chain, so both sides
  // are compared in the same normalized form.
  auto wanted = normalize_text(chain, buffer, surface);
  if (!wanted) return raise_error(surface, wanted.error());
  std::vector<StandaloneMorpheme> kept;
  const dic::LexiconSet& set = handle->lexicon();
  dic::LexiconSet::EntryIterator walk = set.iterate_entries();
  WordId word_id;
  // next() returns an error, false at the end, or true with `word_id` set.
  while (true) {
    auto more = walk.next(word_id);
    if (!more) return raise_error(surface, more.error());
    if (!*more) break;
    // Only the surface is loaded for the comparison; full word information is read just for the
    // entries that match.
    auto entry = set.word_info(word_id, InfoSubset{InfoSubset::kSurface});
    if (!entry) return raise_error(surface, entry.error());
    // A fresh cache for each entry, used only to build that entry's headword.
    dic::StringsCache strings;
    auto headword = strings.headword(set, word_id, *entry);
    if (!headword) return raise_error(surface, headword.error());
    auto normalized = normalize_text(chain, buffer, *headword);
    if (!normalized) return raise_error(surface, normalized.error());
    // Exact equality of normalized texts; an entry whose headword merely contains the query is
    // skipped.
    if (*normalized != *wanted) continue;
    auto morpheme = read_standalone(handle, word_id, InfoSubset{InfoSubset::kAll});
    if (!morpheme) return raise_error(surface, morpheme.error());
    kept.push_back(std::move(*morpheme));
  }

  // The output list is taken only after the scan has completed, so an error midway leaves a given
  // `out` untouched.
  ResultList target;
  if (!target.take(out, handle, handle->default_projector)) return nullptr;
  target->rebind_standalone(handle, handle->default_projector, std::move(kept));
  return target.release();
}

// ---- DictionaryEntryIterator ----------------------------------------------------------------

// The value of a DictionaryEntryIterator object.
struct EntryIteratorObject {
  // Its own share of the handle: the iterator keeps working after the Dictionary that made it is
  // closed.
  Handle handle;
  // Borrows from the lexicon that `handle` keeps alive, which is why both live in the same object.
  dic::LexiconSet::EntryIterator walk;  // over the lexicon of `handle`
  // Taken exclusively by each next(), since advancing `walk` changes it.
  UseState state;
};

using EntryIteratorType = PyType<EntryIteratorObject>;

PyObject* d_entries(DictionaryObject& self) {
  Open open(self);
  if (!open.ok()) return nullptr;
  const Handle& handle = open.handle();
  // The iterator receives a copy of the handle, not a reference into this Dictionary.
  return EntryIteratorType::make(handle, handle->lexicon().iterate_entries());
}

PyObject* entry_iterator_next(EntryIteratorObject& self) {
  // A second next() running on the same iterator, from another thread or from within this one,
  // raises a RuntimeError instead of advancing the same walk.
  ExclusiveUse use(self.state);
  if (!use) return raise_runtime(kAlreadyBorrowed);
  WordId word_id;
  auto more = self.walk.next(word_id);
  if (!more) return raise_error("failed to scan dictionary entries", more.error());
  // In tp_iternext, NULL with no exception set ends the iteration.
  if (!*more) return nullptr;  // StopIteration
  auto morpheme = read_standalone(self.handle, word_id, InfoSubset{InfoSubset::kAll});
  if (!morpheme) return raise_error("failed to load dictionary entry", morpheme.error());
  return new_standalone_morpheme(std::move(*morpheme), self.handle->default_projector);
}

// ---- remaining methods ------------------------------------------------------------------------

PyObject* d_pos_of(DictionaryObject& self, CallArgs call) {
  static const char* const kNames[] = {"pos_id"};
  static const Signature kSignature{"pos_of", kNames, 1};
  PyObject* bound[1];
  if (!bind_arguments(kSignature, call, bound)) return nullptr;
  int64_t pos_id = 0;
  // Negative ids are rejected as arguments, while ids at or beyond the number of parts of speech
  // return None below.
  if (!int_argument(bound[0], "pos_id", 0, PY_SSIZE_T_MAX, pos_id)) return nullptr;
  Open open(self);
  if (!open.ok()) return nullptr;
  const Handle& handle = open.handle();
  if (static_cast<uint64_t>(pos_id) >= handle->pos_count()) Py_RETURN_NONE;
  PyObject* pos = handle->pos_tuple(static_cast<uint16_t>(pos_id));
  // pos_tuple returns a reference owned by its cache, so a new one is made for the caller; NULL
  // means building the tuple failed with the error set.
  return pos != nullptr ? Py_NewRef(pos) : nullptr;
}

PyObject* d_pos_matcher(DictionaryObject& self, CallArgs call) {
  static const char* const kNames[] = {"target"};
  static const Signature kSignature{"pos_matcher", kNames, 1};
  PyObject* bound[1];
  if (!bind_arguments(kSignature, call, bound)) return nullptr;
  Open open(self);
  if (!open.ok()) return nullptr;
  // `target` is passed on unchecked; new_pos_matcher decides between a callable and an iterable of
  // tuples.
  return new_pos_matcher(open.handle(), bound[0]);
}

PyObject* d_pre_tokenizer(DictionaryObject& self, CallArgs call) {
  static const char* const kNames[] = {"mode", "fields", "handler", "projection"};
  static const Signature kSignature{"pre_tokenizer", kNames, 0, 3};
  PyObject* bound[4];
  if (!bind_arguments(kSignature, call, bound)) return nullptr;
  analysis::SplitMode mode = analysis::SplitMode::C;
  if (given(bound[0]) && !convert_mode(bound[0], mode)) return nullptr;
  PyObject* fields = given(bound[1]) ? bound[1] : nullptr;
  // Only a real set is accepted here, unlike tokenizer(), which passes `fields` on to
  // convert_fields unchecked.
  if (fields != nullptr && !PySet_Check(fields)) {
    wrong_argument_type("fields", "set", fields);
    return nullptr;
  }
  PyObject* handler = given(bound[2]) ? bound[2] : nullptr;
  std::string_view projection_text;
  if (given(bound[3]) && !text_argument(bound[3], "projection", projection_text)) return nullptr;
  // Checked before Open, with the other arguments.
  if (handler != nullptr && PyCallable_Check(handler) == 0) return raise_message("handler must be callable");

  Open open(self);
  if (!open.ok()) return nullptr;
  const Handle& handle = open.handle();
  if (handler != nullptr) {
    // The handler reads the morphemes: the fields it asks for, and what the list's projection needs.
    uint32_t subset = 0;
    // With a handler, `projection` is not read at all: the handler decides the pieces, but the
    // morphemes still load the field of the configured projection.
    if (!convert_fields(fields, subset)) return nullptr;
    subset |= Projector::field_of(handle->projection);
    // No projector is passed, since the pieces come from the handler.
    return new_pre_tokenizer(handle, mode, subset, PyRef::borrow(handler), nullptr);
  }
  // Without a handler only the reported form is read. "surface" keeps the dictionary's projection.
  config::Projection projection = handle->projection;
  ProjectorRef projector = handle->default_projector;
  if (given(bound[3])) {
    auto parsed = config::parse_projection(projection_text);
    if (!parsed) return raise_error(parsed.error());
    // For example, projection="surface" keeps the configured projection rather than switching to
    // surfaces; any other name builds a projector for itself.
    if (*parsed != config::Projection::Surface) {
      projection = *parsed;
      auto built = Projector::build(projection, handle->dictionary->grammar());
      if (!built) return raise_error(built.error());
      projector = std::move(*built);
    }
  }
  // Without a handler `fields` is ignored: only what the chosen projection reads is loaded.
  const uint32_t subset = Projector::fields_read(projection);
  return new_pre_tokenizer(handle, mode, subset, PyRef(), std::move(projector));
}

PyObject* d_text_normalizer(DictionaryObject& self) {
  Open open(self);
  if (!open.ok()) return nullptr;
  return new_text_normalizer(input_text_chain(open.handle()));
}

PyObject* d_oov_morpheme(DictionaryObject& self, CallArgs call) {
  static const char* const kNames[] = {"pos_id", "surface", "reading", "normalized_form", "dictionary_form"};
  static const Signature kSignature{"oov_morpheme", kNames, 2};
  PyObject* bound[5];
  if (!bind_arguments(kSignature, call, bound)) return nullptr;
  int64_t pos_id = 0;
  // The range check only bounds the value to 16 bits; the dictionary's own number of parts of
  // speech is checked after Open.
  if (!int_argument(bound[0], "pos_id", 0, 65535, pos_id)) return nullptr;
  std::string_view texts[4];
  for (int i = 0; i < 4; ++i) {
    // The surface is always read; for example, oov_morpheme(5, "abc") gives reading, normalized
    // form and dictionary form all "abc".
    if (i == 0 || given(bound[i + 1])) {
      if (!text_argument(bound[i + 1], kNames[i + 1], texts[i])) return nullptr;
    } else {
      texts[i] = texts[0];
    }
  }
  Open open(self);
  if (!open.ok()) return nullptr;
  const Handle& handle = open.handle();
  if (static_cast<uint64_t>(pos_id) >= handle->pos_count()) {
    // An id inside 0..65535 that this dictionary has no part of speech for raises an
    // InvalidPartOfSpeech error naming the id.
    return raise_error(texts[0], Error::with_text(ErrorKind::InvalidPartOfSpeech, std::to_string(pos_id)));
  }
  return new_standalone_morpheme(oov_standalone(handle, static_cast<uint16_t>(pos_id), std::string(texts[0]),
                                                std::string(texts[1]), std::string(texts[2]), std::string(texts[3])),
                                 handle->default_projector);
}

PyObject* d_close(DictionaryObject& self) {
  // Fails with kAlreadyBorrowed while any method holds shared use of this object.
  ExclusiveUse use(self.state);
  if (!use) return raise_runtime(kAlreadyBorrowed);
  // Releases only this object's share; tokenizers, copies and entry iterators hold their own
  // handles and keep the dictionary loaded.
  self.handle.reset();
  Py_RETURN_NONE;
}

// ---- pickling and copying -------------------------------------------------------------------

PyObject* d_reduce(DictionaryObject& self) {
  SharedUse use(self.state);
  if (!use) return raise_runtime(kAlreadyMutablyBorrowed);
  // A closed Dictionary has no recipe left to pickle, since the recipe lives in the handle.
  if (!self.handle) {
    PyErr_SetString(PyExc_TypeError,
                    "cannot pickle a closed varezuzad.Dictionary: pickle it (or its tokenizers) before close()");
    return nullptr;
  }
  // The arguments recorded by make_recipe are pickled, so unpickling calls restore_dictionary with
  // that one tuple and opens the dictionary anew.
  return reduce_to("restore_dictionary", PyRef::steal(PyTuple_Pack(1, self.handle->recipe.get())));
}

// A copy shares the loaded dictionary; closing one leaves the other open.
PyObject* d_copy(DictionaryObject& self) {
  SharedUse use(self.state);
  if (!use) return raise_runtime(kAlreadyMutablyBorrowed);
  // The handle is shared and the Config copied; a closed Dictionary copies as a closed one.
  return DictionaryType::make(self.handle, self.config);
}

PyObject* bad_recipe(PyObject* recipe) {
  wrong_argument_type("recipe", "tuple (config, resource_dir, dict, base_dir) of str or None", recipe);
  return nullptr;
}

// Dictionary._from_recipe(recipe): opens the dictionary that a recipe of make_recipe describes.
PyObject* d_from_recipe(CallArgs call) {
  static const char* const kNames[] = {"recipe"};
  static const Signature kSignature{"_from_recipe", kNames, 1};
  PyObject* bound[1];
  if (!bind_arguments(kSignature, call, bound)) return nullptr;
  PyObject* recipe = bound[0];
  if (!PyTuple_Check(recipe) || PyTuple_GET_SIZE(recipe) != 4) return bad_recipe(recipe);
  // Every item is checked before any is converted, so a bad recipe raises one error naming the
  // whole tuple.
  for (Py_ssize_t i = 0; i < 4; ++i) {
    PyObject* item = PyTuple_GET_ITEM(recipe, i);
    if (item != Py_None && !PyUnicode_Check(item)) return bad_recipe(recipe);
  }
  // Index i - 1 below, because recipe item 0 is the configuration and is handled apart.
  std::optional<std::string> paths[3];  // resource_dir, dict, base_dir
  for (Py_ssize_t i = 1; i < 4; ++i) {
    PyObject* item = PyTuple_GET_ITEM(recipe, i);
    std::string_view text;
    if (item == Py_None) continue;
    if (!text_argument(item, "recipe", text)) return nullptr;
    paths[i - 1] = std::string(text);
  }
  // A recorded configuration is a str (JSON text or an absolute file path) and goes through
  // config_from_text like an argument.
  PyObject* config = PyTuple_GET_ITEM(recipe, 0);
  // dict_type_given stays false, so reopening never repeats the deprecation warning, and base_dir
  // restores the first process's directory as the last resource root.
  return open_dictionary(OpenRequest{.config = config == Py_None ? nullptr : config,
                                     .resource_dir = std::move(paths[0]),
                                     .dict = std::move(paths[1]),
                                     .base_dir = std::move(paths[2])});
}

PyObject* dictionary_repr(DictionaryObject& self) {
  std::string text = "<VelkariDictionary(system=";
  // Resolution errors are written into the text rather than raised, so repr() works even for a
  // configuration whose dictionaries cannot be found, and after close().
  if (auto system = self.config.resolved_system_dict()) {
    text += system->string();
  } else {
    text += "<err:" + system.error().display() + ">";
  }
  text += ", user=";
  if (auto users = self.config.resolved_user_dicts()) {
    text += "[";
    for (size_t i = 0; i < users->size(); ++i) {
      if (i != 0) text += ", ";
      text += (*users)[i].string();
    }
    text += "]";
  } else {
    text += "<err:" + users.error().display() + ">";
  }
  text += ")>";
  return to_str(text);
}

PyMethodDef dictionary_methods[] = {
    method<d_tokenizer>("tokenizer",
        "tokenizer(self, /, mode=SplitMode.C, fields=None, *, projection=None) -> Tokenizer\n--\n\n"
        "Creates a Tokenizer over this dictionary.\n\n"
        ":param mode: split mode (SplitMode or \"A\", \"B\", \"C\"); C by default.\n"
        ":param fields: the set of word-information fields to load (all when None), e.g.\n"
        "    {\"pos\", \"surface\", \"normalized_form\"}; fewer fields make analysis faster.\n"
        ":param projection: a projection name overriding the configured one for this tokenizer."),
    method<d_create>("create",
        "create(self, /, mode=SplitMode.C, fields=None, *, projection=None) -> Tokenizer\n--\n\n"
        "Deprecated alias of Dictionary.tokenizer()."),
    method<d_lookup>("lookup",
        "lookup(self, /, surface, out=None) -> MorphemeList\n--\n\n"
        "The dictionary words indexed under the normalized surface, from every loaded dictionary.\n\n"
        ":param surface: text to look up; it is normalized by the input-text plugins first.\n"
        ":param out: a MorphemeList to fill instead of creating a new one."),
    method<d_lookup_all_entries>("lookup_all_entries",
        "lookup_all_entries(self, /, surface, out=None) -> MorphemeList\n--\n\n"
        "The same question as lookup(), answered by scanning every entry of every dictionary.\n\n"
        ":param surface: text to look up.\n"
        ":param out: a MorphemeList to fill instead of creating a new one."),
    method<d_entries>("entries",
        "entries(self, /) -> Iterator[Morpheme]\n--\n\n"
        "Iterates over every public entry of the loaded dictionaries as standalone morphemes."),
    method<d_pos_of>("pos_of",
        "pos_of(self, /, pos_id: int) -> tuple[str, str, str, str, str, str] | None\n--\n\n"
        "The part of speech with the given id, or None when there is none."),
    method<d_pos_matcher>("pos_matcher",
        "pos_matcher($self, target)\n--\n\n"
        "Creates a PosMatcher for a set of parts of speech.\n\n"
        ":param target: either a callable that receives a POS tuple of six str and returns\n"
        "    whether that POS should match, or an iterable of partially specified POS tuples:\n"
        "    fields may be omitted or given as None to match anything. ('名詞',) matches any\n"
        "    noun; (None, None, None, None, None, '終止形‐一般') matches any word in that\n"
        "    conjugation form."),
    method<d_pre_tokenizer>("pre_tokenizer",
        "pre_tokenizer(self, /, mode=None, fields=None, handler=None, *, projection=None) -> tokenizers.PreTokenizer\n"
        "--\n\n"
        "Creates a pre-tokenizer for the HuggingFace `tokenizers` package (which must be installed),\n"
        "compatible with that package's own pre-tokenizers: it splits every string into one piece\n"
        "per morpheme. One object may be used from many threads; each thread analyses on its own.\n\n"
        ":param mode: split mode (SplitMode or \"A\", \"B\", \"C\"); C by default.\n"
        ":param fields: the set of word-information fields to load; used only with a handler.\n"
        ":param handler: a function(index: int, original: NormalizedString, morphemes: MorphemeList)\n"
        "    -> List[NormalizedString] that makes the pieces itself; it overrides projection. The\n"
        "    MorphemeList is refilled by the next call on the same thread: do not keep it.\n"
        "    Without a handler the surfaces of the morphemes are the pieces.\n"
        ":param projection: a projection name: the pieces are then new strings holding the\n"
        "    projected forms. \"surface\" (or none) keeps the dictionary's configured projection."),
    method<d_text_normalizer>("text_normalizer",
        "text_normalizer(self, /) -> TextNormalizer\n--\n\n"
        "A TextNormalizer that applies this dictionary's input-text plugins."),
    method<d_oov_morpheme>("oov_morpheme",
        "oov_morpheme(self, /, pos_id, surface, reading=None, normalized_form=None, dictionary_form=None) -> Morpheme\n"
        "--\n\n"
        "A standalone out-of-vocabulary morpheme. Forms that are not given take the surface."),
    method<d_close>("close",
        "close(self, /) -> ()\n--\n\n"
        "Releases this object's reference to the loaded dictionary. Tokenizers and other objects\n"
        "created earlier keep working."),
    method<d_reduce>("__reduce__",
        "__reduce__($self, /)\n--\n\n"
        "Pickles the dictionary as the arguments it was opened with (relative paths made\n"
        "absolute), never as its memory: unpickling opens the dictionary anew, once per process."),
    method<d_copy>("__copy__",
        "__copy__($self, /)\n--\n\n"
        "Another Dictionary over the same loaded dictionary; closing one leaves the other open."),
    method<d_from_recipe>("_from_recipe",
        "_from_recipe(recipe)\n--\n\n"
        "Opens the dictionary a pickled Dictionary was opened with (used by unpickling).",
        METH_STATIC),
    kEndOfMethods,
};

}  // namespace

PyObject* DictionaryHandle::pos_tuple(uint16_t pos_id) const {
  // `pos_tuples` was sized in make_handle to the number of parts of speech; callers keep `pos_id`
  // below pos_count().
  PyRef& cached = pos_tuples[pos_id];
  if (cached) return cached.get();
  const auto& fields = dictionary->grammar().pos_list()[pos_id];
  PyRef tuple = PyRef::steal(PyTuple_New(6));
  // On failure nothing is cached, so a later call tries again.
  if (!tuple) return nullptr;
  for (Py_ssize_t k = 0; k < 6; ++k) {
    PyObject* text = to_str(fields[static_cast<size_t>(k)]);
    if (text == nullptr) return nullptr;
    PyTuple_SET_ITEM(tuple.get(), k, text);
  }
  // Cached only once all six str items are set; the returned pointer is owned by the cache and
  // lives as long as the handle.
  cached = std::move(tuple);
  return cached.get();
}

int dictionary_handle_of(PyObject* object, Handle& out) {
  // Three results: 0 for an object that is not a Dictionary (no error set), -1 with an error for a
  // borrowed or closed one, and 1 with `out` filled.
  if (!DictionaryType::check(object)) return 0;
  Open open(DictionaryType::of(object));
  if (!open.ok()) return -1;
  // A copy of the handle, so `out` keeps the dictionary loaded after the shared use ends on return
  // and even after close().
  out = open.handle();
  return 1;
}

int add_dictionary(PyObject* module) {
  PyTypeObject* dictionary = DictionaryType::create({
      .name = "varezuzad.Dictionary",
      .module = "varezuzad.dictionary",
      .doc = kClassDoc,
      .slots = {slot<Py_tp_new, dictionary_new>(),
                {Py_tp_methods, dictionary_methods},
                slot<Py_tp_repr, dictionary_repr>()},
  });
  // The iterator type is only created once the Dictionary type has been added; a failure returns
  // -1 at once.
  if (add_type(module, dictionary) < 0) return -1;
  PyTypeObject* iterator = EntryIteratorType::create({
      .name = "varezuzad.DictionaryEntryIterator",
      .module = "varezuzad.dictionary",
      .doc = nullptr,
      .slots = {slot<Py_tp_iter, PyObject_SelfIter>(), slot<Py_tp_iternext, entry_iterator_next>()},
  });
  return add_type(module, iterator);
}

}  // namespace varezuzad::py
