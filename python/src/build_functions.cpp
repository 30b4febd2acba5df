// The module functions that build dictionaries: build_system_dic and build_user_dic.
//
// Both run the build on the calling thread with the GIL released while the builder reads, resolves
// and writes (so other threads run meanwhile: a thread that feeds a named pipe the builder
// reads from must). Python objects are touched only with the GIL held; a bytes source stays
// referenced, and immutable, while it is read. Data sources are converted in
// one way for every argument: a pathlib.Path is resolved to an absolute path, a str is a path
// as written (any file that can be read: a named pipe too), bytes are the content itself. The
// output appears only when complete, replacing a file already there only then
// (build::OutputFile); on a terminal, standard error shows the build's progress.
#include "build_functions.h"

#include <string>

#include <nlohmann/json.hpp>

#include "args.h"
#include "config/config.h"
#include "dic/assembly/assembled_dictionary.h"
#include "dic/build/dictionary_builder.h"
#include "dic/loaded_dictionary.h"
#include "dic/build/output_file.h"
#include "dic/build/terminal_progress.h"
#include "module_items.h"
#include "py_call.h"
#include "py_errors.h"
#include "py_text.h"

namespace varezuzad::py {
namespace {

using build::DataSource;
using build::DictionaryBuilder;

// A converted data source; `owner` keeps the bytes of a memory source alive.
struct Source {
  DataSource source = DataSource::memory({});
  PyRef owner;
  bool is_bytes = false;
};

// A str path in the file-system encoding (undecodable names round-trip).
bool path_text(PyObject* text, std::string& out) {
  PyRef encoded = PyRef::steal(PyUnicode_EncodeFSDefault(text));
  if (!encoded) return false;
  out.assign(PyBytes_AS_STRING(encoded.get()), static_cast<size_t>(PyBytes_GET_SIZE(encoded.get())));
  return true;
}

bool convert_source(PyObject* value, Source& out) {
  PyRef pathlib = PyRef::steal(PyImport_ImportModule("pathlib"));
  if (!pathlib) return false;
  PyRef path_class = PyRef::steal(PyObject_GetAttrString(pathlib.get(), "Path"));
  if (!path_class) return false;
  const int is_path = PyObject_IsInstance(value, path_class.get());
  if (is_path < 0) return false;
  if (is_path) {
    PyRef resolved = PyRef::steal(PyObject_CallMethod(value, "resolve", nullptr));
    if (!resolved) return false;
    PyRef text = PyRef::steal(PyObject_Str(resolved.get()));
    if (!text) return false;
    std::string path;
    if (!path_text(text.get(), path)) return false;
    out.source = DataSource::file(std::move(path));
    return true;
  }
  if (PyUnicode_Check(value)) {
    std::string path;
    if (!path_text(value, path)) return false;
    out.source = DataSource::file(std::move(path));
    return true;
  }
  if (PyBytes_Check(value)) {
    out.owner = PyRef::borrow(value);
    out.is_bytes = true;
    out.source = DataSource::memory(
        std::string_view(PyBytes_AS_STRING(value), static_cast<size_t>(PyBytes_GET_SIZE(value))));
    return true;
  }
  raise_message("data source should be only Path, bytes or str, was " + value_and_type(value));
  return false;
}

// Raises VelkariError(str(value) + ": " + the error's text).
PyObject* raise_for(PyObject* value, const Error& error) { return raise_error(str_text(value), error); }

bool check_lex_and_description(PyObject* lex, PyObject* description, std::string_view& description_text) {
  if (!PyList_Check(lex)) return wrong_argument_type("lex", "list", lex);
  if (given(description) && !text_argument(description, "description", description_text)) return false;
  return true;
}

PyObject* make_report(const DictionaryBuilder& builder) {
  const auto& steps = builder.report();
  PyRef list = PyRef::steal(PyList_New(static_cast<Py_ssize_t>(steps.size())));
  if (!list) return nullptr;
  for (size_t i = 0; i < steps.size(); ++i) {
    const auto& step = steps[i];
    const auto whole = std::chrono::floor<std::chrono::seconds>(step.duration);
    const double seconds =
        static_cast<double>(whole.count()) + static_cast<double>((step.duration - whole).count()) / 1e9;
    PyRef name = PyRef::steal(PyUnicode_DecodeUTF8(step.name.data(), static_cast<Py_ssize_t>(step.name.size()),
                                                   "replace"));
    if (!name) return nullptr;
    PyObject* tuple = Py_BuildValue("(OKd)", name.get(), static_cast<unsigned long long>(step.size), seconds);
    if (tuple == nullptr) return nullptr;
    PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), tuple);
  }
  return list.release();
}

// Reads every element of `lex` into the builder; false with an exception set on failure.
bool read_lexicons(DictionaryBuilder& builder, PyObject* lex) {
  for (Py_ssize_t i = 0; i < PyList_GET_SIZE(lex); ++i) {
    PyRef element = PyRef::borrow(PyList_GET_ITEM(lex, i));
    Source source;
    if (!convert_source(element.get(), source)) return false;
    Result<size_t> rows = 0;
    {
      WithoutGil unlocked;
      rows = builder.read_lexicon(source.source);
    }
    if (!rows) {
      raise_for(element.get(), rows.error());
      return false;
    }
  }
  return true;
}

// Output, resolution, writing and the report: shared by both builds.
PyObject* finish_build(DictionaryBuilder& builder, PyObject* output) {
  Source target;
  if (!convert_source(output, target)) return nullptr;
  if (target.is_bytes) return raise_message("can't use bytes for output");
  Status written;
  {
    WithoutGil unlocked;
    written = [&]() -> Status {
      VZ_ASSIGN_OR_RETURN(build::OutputFile file, build::OutputFile::create(target.source.path));
      VZ_RETURN_IF_ERROR(builder.resolve());
      VZ_RETURN_IF_ERROR(
          builder.compile([&file](std::span<const std::string_view> pieces) { return file.write(pieces); }));
      return file.commit();
    }();
  }
  if (!written) return raise_error(written.error());
  return make_report(builder);
}

constexpr const char* kSystemNames[] = {"matrix", "lex", "output", "description"};
constexpr Signature kSystemSignature{"build_system_dic", kSystemNames, 3};
constexpr const char* kUserNames[] = {"system", "lex", "output", "description"};
constexpr Signature kUserSignature{"build_user_dic", kUserNames, 3};

PyObject* build_system_dic(CallArgs call) {
  PyObject* bound[4];
  if (!bind_arguments(kSystemSignature, call, bound)) return nullptr;
  PyObject* matrix = bound[0];
  PyObject* lex = bound[1];
  std::string_view description;
  if (!check_lex_and_description(lex, bound[3], description)) return nullptr;

  build::TerminalProgress progress;
  DictionaryBuilder builder = DictionaryBuilder::system_builder();
  builder.set_progress(progress.callback());
  if (given(bound[3])) builder.set_description(std::string(description));

  Source matrix_source;
  if (!convert_source(matrix, matrix_source)) return nullptr;
  Status read;
  {
    WithoutGil unlocked;
    read = builder.read_conn(matrix_source.source);
  }
  if (!read) return raise_for(matrix, read.error());
  if (!read_lexicons(builder, lex)) return nullptr;
  return finish_build(builder, bound[2]);
}

// The system dictionary a user dictionary is built against, assembled with a configuration
// of its own: the embedded resources only, and a simple OOV provider. Its part of speech is
// allowed to be new to the dictionary (appended after the dictionary's own POS, which are the
// only ones the user builder inherits), so that dictionaries without it, such as IPAdic-based
// ones, can be extended too.
Result<build::SystemDictionary> load_system(const std::string& path) {
  const nlohmann::json document = {
      {"systemDict", path},
      {"oovProviderPlugin",
       nlohmann::json::array({{{"class", "com.ornvale.nlp.velkari.SimpleOovPlugin"},
                               {"oovPOS", {"名詞", "普通名詞", "一般", "*", "*", "*"}},
                               {"leftId", 0},
                               {"rightId", 0},
                               {"cost", 30000},
                               {"userPOS", "allow"}}})},
  };
  VZ_ASSIGN_OR_RETURN(config::ConfigBuilder builder,
                      config::ConfigBuilder::from_bytes(
                          document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
  builder.embedded_root_last();
  const config::Config config = builder.build();
  VZ_ASSIGN_OR_RETURN(std::shared_ptr<const dic::AssembledDictionary> assembled, dic::assemble(config));
  VZ_ASSIGN_OR_RETURN(const std::filesystem::path resolved, config.resolved_system_dict());
  VZ_ASSIGN_OR_RETURN(std::shared_ptr<const dic::DictionaryFile> file, dic::open_dictionary_file(resolved.string()));

  build::SystemDictionary system;
  const dic::Grammar& grammar = assembled->grammar();
  const size_t own_pos = assembled->lexicon_set().num_system_pos();
  system.pos_list.assign(grammar.pos_list().begin(), grammar.pos_list().begin() + static_cast<ptrdiff_t>(own_pos));
  if (const dic::ConnectionMatrix* matrix = grammar.matrix(); matrix != nullptr) {
    system.left_size = matrix->left_size();
    system.right_size = matrix->right_size();
  }
  system.signature = assembled->system_description().signature;
  system.lexicon = &assembled->lexicon_set().lexicon(0);
  VZ_ASSIGN_OR_RETURN(system.reference_ids, dic::load_reference_id_table(file->bytes(), assembled->system_description()));
  system.owner = std::make_shared<std::pair<std::shared_ptr<const dic::AssembledDictionary>,
                                            std::shared_ptr<const dic::DictionaryFile>>>(assembled, file);
  return system;
}

PyObject* build_user_dic(CallArgs call) {
  PyObject* bound[4];
  if (!bind_arguments(kUserSignature, call, bound)) return nullptr;
  PyObject* lex = bound[1];
  std::string_view description;
  if (!check_lex_and_description(lex, bound[3], description)) return nullptr;
  Source system_source;
  if (!convert_source(bound[0], system_source)) return nullptr;
  if (system_source.is_bytes) return raise_message("can't load system dictionary from bytes, pass path to the file");
  const std::string& system_path = system_source.source.path;
  auto system = load_system(system_path);
  if (!system) return raise_error(system_path, system.error());

  build::TerminalProgress progress;
  DictionaryBuilder builder = DictionaryBuilder::user_builder(std::move(*system));
  builder.set_progress(progress.callback());
  if (given(bound[3])) builder.set_description(std::string(description));
  if (!read_lexicons(builder, lex)) return nullptr;
  return finish_build(builder, bound[2]);
}

PyMethodDef build_methods[] = {
    method<build_system_dic>(
        "build_system_dic",
        "build_system_dic(matrix, lex, output, description=None) -> list[tuple[str, int, float]]\n"
        "--\n"
        "\n"
        "Build system dictionary from matrix and lexicons.\n"
        "\n"
        ":param matrix: Path to the matrix file.\n"
        ":param lex: List of paths to lexicon files.\n"
        ":param output: Path to output built dictionary.\n"
        ":param description: A description text to embed in the dictionary.\n"
        ":return: A build report, list of (part, size, time).\n"
        "\n"
        ":type matrix: pathlib.Path | str | bytes\n"
        ":type lex: list[pathlib.Path | str | bytes]\n"
        ":type output: pathlib.Path | str\n"
        ":type description: str\n"),
    method<build_user_dic>(
        "build_user_dic",
        "build_user_dic(system, lex, output, description=None) -> list[tuple[str, int, float]]\n"
        "--\n"
        "\n"
        "Build user dictionary from lexicons based on the given system dictionary.\n"
        "\n"
        ":param system: Path to the system dictionary.\n"
        ":param lex: List of paths to lexicon files.\n"
        ":param output: Path to output built dictionary.\n"
        ":param description: A description text to embed in the dictionary.\n"
        ":return: A build report, list of (part, size, time).\n"
        "\n"
        ":type system: pathlib.Path | str\n"
        ":type lex: list[pathlib.Path | str | bytes]\n"
        ":type output: pathlib.Path | str\n"
        ":type description: str\n"),
    kEndOfMethods,
};

}  // namespace

int add_build_functions(PyObject* module) { return PyModule_AddFunctions(module, build_methods); }

}  // namespace varezuzad::py
