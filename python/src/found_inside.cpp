// `_found_inside(keys, texts)`: which keys occur inside one of the texts, shorter than it.
// Every substring of every text (on character boundaries, the whole text aside) goes into
// one set, which each key is then looked up in, all with the GIL released.
#include "found_inside.h"

#include <string>
#include <string_view>
#include <vector>

#include "distinct_texts.h"
#include "module_items.h"
#include "py_call.h"
#include "util/unicode.h"

namespace varezuzad::py {
namespace {

constexpr const char* kDoc =
    "_found_inside(keys, texts) -> list[int]\n"
    "--\n"
    "\n"
    "Internal. The indexes, in increasing order, of the keys that occur inside one of the texts\n"
    "and are shorter than that text.";

// Texts copied out of a list of str: the list may change while the GIL is released.
struct TextList {
  std::string bytes;
  std::vector<size_t> ends;

  std::string_view operator[](size_t i) const {
    const size_t begin = i == 0 ? 0 : ends[i - 1];
    return std::string_view(bytes).substr(begin, ends[i] - begin);
  }
  size_t size() const { return ends.size(); }
};

bool copy_texts(PyObject* list, const char* name, TextList& out) {
  if (!PyList_Check(list)) return wrong_argument_type(name, "list", list);
  out.ends.reserve(static_cast<size_t>(PyList_GET_SIZE(list)));
  for (Py_ssize_t i = 0; i < PyList_GET_SIZE(list); ++i) {
    std::string_view text;
    if (!text_argument(PyList_GET_ITEM(list, i), name, text)) return false;
    out.bytes += text;
    out.ends.push_back(out.bytes.size());
  }
  return true;
}

std::vector<size_t> keys_found_inside(const TextList& keys, const TextList& texts) {
  DistinctTexts inside;
  std::vector<size_t> starts;  // byte offset of each character, and the end
  for (size_t t = 0; t < texts.size(); ++t) {
    const std::string_view text = texts[t];
    starts.clear();
    for (size_t pos = 0; pos < text.size();) {
      starts.push_back(pos);
      const size_t width = unicode::utf8_sequence_length(static_cast<unsigned char>(text[pos]));
      pos += width == 0 ? 1 : width;
    }
    starts.push_back(text.size());
    for (size_t i = 0; i + 1 < starts.size(); ++i) {
      for (size_t j = i + 1; j < starts.size(); ++j) {
        if (i == 0 && j + 1 == starts.size()) break;  // the whole text
        inside.add(text.substr(starts[i], starts[j] - starts[i]));
      }
    }
  }
  std::vector<size_t> found;
  for (size_t k = 0; k < keys.size(); ++k) {
    if (inside.contains(keys[k])) found.push_back(k);
  }
  return found;
}

PyObject* found_inside(CallArgs call) {
  static constexpr const char* kNames[] = {"keys", "texts"};
  static constexpr Signature kSignature{"_found_inside", kNames, 2};
  PyObject* bound[2];
  if (!bind_arguments(kSignature, call, bound)) return nullptr;
  TextList keys;
  TextList texts;
  if (!copy_texts(bound[0], "keys", keys) || !copy_texts(bound[1], "texts", texts)) return nullptr;
  std::vector<size_t> found;
  {
    WithoutGil released;
    found = keys_found_inside(keys, texts);
  }
  PyRef list = PyRef::steal(PyList_New(static_cast<Py_ssize_t>(found.size())));
  if (!list) return nullptr;
  for (size_t i = 0; i < found.size(); ++i) {
    PyObject* index = PyLong_FromSize_t(found[i]);
    if (index == nullptr) return nullptr;
    PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), index);
  }
  return list.release();
}

PyMethodDef found_inside_methods[] = {
    method<found_inside>("_found_inside", kDoc),
    kEndOfMethods,
};

}  // namespace

int add_found_inside(PyObject* module) { return PyModule_AddFunctions(module, found_inside_methods); }

}  // namespace varezuzad::py
