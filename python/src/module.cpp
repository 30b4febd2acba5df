// The extension module `varezuzad`: multi-phase initialisation with one execution slot that
// adds the classes and the build functions. Nothing else happens at import.
#include "build_functions.h"
#include "compound_splits.h"
#include "csv_columns.h"
#include "dictionary.h"
#include "found_inside.h"
#include "join_fields.h"
#include "module_items.h"
#include "morpheme.h"
#include "pos_matcher.h"
#include "pretokenizer.h"
#include "py_call.h"
#include "text_normalizer.h"
#include "tokenizer.h"
#include "word_parts.h"

namespace varezuzad::py {

namespace {

// The items of the module in the order they are added. Class families append their
// `add_*` function here as they come into existence.
constexpr AddToModule kModuleItems[] = {
    add_dictionary,
    add_text_normalizer,
    add_split_mode,
    add_tokenizer,
    add_morpheme_classes,
    add_pos_matcher,
    add_pre_tokenizer,
    add_build_functions,
    add_word_parts,
    add_csv_columns,
    add_found_inside,
    add_join_fields,
    add_compound_splits,
};

int exec_module(PyObject* module) {
  for (AddToModule add : kModuleItems) {
    if (add != nullptr && add(module) < 0) return -1;
  }
  return 0;
}

PyModuleDef_Slot module_slots[] = {
    {Py_mod_exec, function_address(&EntryPoint<exec_module>::call)},
    {0, nullptr},
};

PyModuleDef module_definition = {
    PyModuleDef_HEAD_INIT,
    "varezuzad",
    "VarezuzAd raw module root.\n\nUsers should not use this directly.",
    0,        // no per-module state
    nullptr,  // no method table
    module_slots,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace
}  // namespace varezuzad::py

PyMODINIT_FUNC PyInit_varezuzad() { return PyModuleDef_Init(&varezuzad::py::module_definition); }
