// `_word_parts(dictionary, headwords)`: each headword analysed into two or more words with
// analysis::WordPartsAnalyzer, all of them in one call with the GIL released. The parts are
// given as entry numbers of the system dictionary (0-based, in file order: the numbering of
// lexicon rows), so that a converter can name them in the lexicon it is writing.
#include "word_parts.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "analysis/word_parts.h"
#include "dic/word_id.h"
#include "dictionary_handle.h"
#include "module_items.h"
#include "py_call.h"
#include "py_errors.h"
#include "util/side_by_side.h"

namespace varezuzad::py {
namespace {

constexpr const char* kDoc =
    "_word_parts(dictionary, headwords) -> list[tuple[int, ...]]\n"
    "--\n"
    "\n"
    "Internal. For each headword, its best analysis that uses no word spanning the whole\n"
    "headword: the system dictionary entries of its parts, numbered from 0 in file order, -1\n"
    "for a part that is no system dictionary entry (an unknown word or a user dictionary word);\n"
    "() when there is no such analysis.";

// Entry numbers of word pointers: the entries' pointers grow in file order.
class EntryNumbers {
 public:
  static Result<EntryNumbers> of(const dic::Lexicon& lexicon) {
    EntryNumbers numbers;
    auto walk = lexicon.iterate_entries();
    uint32_t pointer = 0;
    while (true) {
      VZ_ASSIGN_OR_RETURN(bool more, walk.next(pointer));
      if (!more) break;
      numbers.pointers_.push_back(pointer);
    }
    return numbers;
  }

  int64_t number(uint32_t word_id) const {
    const dic::WordId id(word_id);
    if (id.is_oov() || id.dictionary_id() != 0) return -1;
    const auto found = std::lower_bound(pointers_.begin(), pointers_.end(), id.word_pointer());
    if (found == pointers_.end() || *found != id.word_pointer()) return -1;
    return found - pointers_.begin();
  }

 private:
  std::vector<uint32_t> pointers_;
};

struct Analysis {
  std::vector<int64_t> parts;     // the entry numbers of all headwords, one after the other
  std::vector<size_t> ends;       // where each headword's parts end in `parts`
  size_t failed = SIZE_MAX;       // the headword whose analysis failed
  std::optional<Error> error;
};

// Analyses headwords [begin, end) into `out`; `failed` is an index into `headwords`.
void analyze_range(const Handle& handle, const EntryNumbers& numbers, const std::vector<std::string>& headwords,
                   size_t begin, size_t end, Analysis& out) {
  analysis::WordPartsAnalyzer analyzer(handle->context);
  std::vector<uint32_t> word_ids;
  for (size_t i = begin; i < end; ++i) {
    if (Status status = analyzer.analyze(headwords[i], word_ids); !status) {
      out.failed = i;
      out.error = status.error();
      return;
    }
    for (uint32_t word_id : word_ids) out.parts.push_back(numbers.number(word_id));
    out.ends.push_back(out.parts.size());
  }
}

// The headwords are analysed in two halves at once (the dictionary is shared read-only; each
// half has its own analyzer). The first failure in headword order is the one reported.
void analyze_all(const Handle& handle, const std::vector<std::string>& headwords, Analysis& out) {
  auto numbers = EntryNumbers::of(handle->lexicon().lexicon(0));
  if (!numbers) {
    out.error = numbers.error();
    return;
  }
  const size_t half = headwords.size() / 2;
  Analysis second;
  run_side_by_side([&] { analyze_range(handle, *numbers, headwords, 0, half, out); },
                   [&] { analyze_range(handle, *numbers, headwords, half, headwords.size(), second); });
  if (out.error) return;
  if (second.error) {
    out.failed = second.failed;
    out.error = std::move(second.error);
    return;
  }
  const size_t offset = out.parts.size();
  out.parts.insert(out.parts.end(), second.parts.begin(), second.parts.end());
  for (size_t end : second.ends) out.ends.push_back(offset + end);
}

PyObject* result_list(const Analysis& analysis) {
  PyRef list = PyRef::steal(PyList_New(static_cast<Py_ssize_t>(analysis.ends.size())));
  if (!list) return nullptr;
  size_t begin = 0;
  for (size_t i = 0; i < analysis.ends.size(); ++i) {
    const size_t end = analysis.ends[i];
    PyRef tuple = PyRef::steal(PyTuple_New(static_cast<Py_ssize_t>(end - begin)));
    if (!tuple) return nullptr;
    for (size_t k = begin; k < end; ++k) {
      PyObject* number = PyLong_FromLongLong(analysis.parts[k]);
      if (number == nullptr) return nullptr;
      PyTuple_SET_ITEM(tuple.get(), static_cast<Py_ssize_t>(k - begin), number);
    }
    PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), tuple.release());
    begin = end;
  }
  return list.release();
}

PyObject* word_parts(CallArgs call) {
  static constexpr const char* kNames[] = {"dictionary", "headwords"};
  static constexpr Signature kSignature{"_word_parts", kNames, 2};
  PyObject* bound[2];
  if (!bind_arguments(kSignature, call, bound)) return nullptr;
  Handle handle;
  const int found = dictionary_handle_of(bound[0], handle);
  if (found < 0) return nullptr;
  if (found == 0 && !wrong_argument_type("dictionary", "Dictionary", bound[0])) return nullptr;
  if (!PyList_Check(bound[1]) && !wrong_argument_type("headwords", "list", bound[1])) return nullptr;
  // Copied: the list may change while the GIL is released.
  std::vector<std::string> headwords;
  headwords.reserve(static_cast<size_t>(PyList_GET_SIZE(bound[1])));
  for (Py_ssize_t i = 0; i < PyList_GET_SIZE(bound[1]); ++i) {
    PyObject* item = PyList_GET_ITEM(bound[1], i);
    if (!PyUnicode_Check(item) && !wrong_argument_type("headwords", "a list of str", item)) return nullptr;
    Py_ssize_t size = 0;
    const char* data = PyUnicode_AsUTF8AndSize(item, &size);
    if (data == nullptr) return nullptr;
    headwords.emplace_back(data, static_cast<size_t>(size));
  }

  Analysis analysis;
  {
    WithoutGil released;
    analyze_all(handle, headwords, analysis);
  }
  if (analysis.error) {
    if (analysis.failed < headwords.size()) return raise_error(headwords[analysis.failed], *analysis.error);
    return raise_error(*analysis.error);
  }
  return result_list(analysis);
}

PyMethodDef word_parts_methods[] = {
    method<word_parts>("_word_parts", kDoc),
    kEndOfMethods,
};

}  // namespace

int add_word_parts(PyObject* module) { return PyModule_AddFunctions(module, word_parts_methods); }

}  // namespace varezuzad::py
