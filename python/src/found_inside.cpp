// `_found_inside(keys, texts)`: which keys occur inside one of the texts, shorter than it.
// Every substring of every text (on character boundaries, the whole text aside, none longer
// than the longest key) is looked up in the set of keys, with the GIL released.
#include "found_inside.h"

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "distinct_texts.h"
#include "module_items.h"
#include "py_call.h"
#include "py_list.h"
#include "util/side_by_side.h"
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

// Marks in `found` (by key number) the keys that occur inside one of `texts`.
void mark_keys_inside(const DistinctTexts& keys, size_t longest_key, std::span<const std::string_view> texts,
                      std::vector<uint8_t>& found) {
  std::vector<size_t> starts;  // byte offset of each character, and the end
  for (std::string_view text : texts) {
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
        if (starts[j] - starts[i] > longest_key) break;
        if (const auto key = keys.find(text.substr(starts[i], starts[j] - starts[i]))) found[*key] = 1;
      }
    }
  }
}

// Every substring of every text is looked up among the keys, the texts in two halves at once
// (the second on a thread of its own when one can be had).
std::vector<size_t> keys_found_inside(const TextList& key_list, const TextList& text_list) {
  DistinctTexts keys;
  std::vector<uint32_t> key_numbers(key_list.size());
  size_t longest_key = 0;
  for (size_t k = 0; k < key_list.size(); ++k) {
    key_numbers[k] = keys.add(key_list[k]);
    longest_key = std::max(longest_key, key_list[k].size());
  }
  std::vector<std::string_view> texts(text_list.size());
  for (size_t t = 0; t < texts.size(); ++t) texts[t] = text_list[t];
  const std::span<const std::string_view> all(texts);
  const size_t half = texts.size() / 2;

  std::vector<uint8_t> found(keys.texts().size(), 0);
  std::vector<uint8_t> found_by_helper(keys.texts().size(), 0);
  run_side_by_side([&] { mark_keys_inside(keys, longest_key, all.first(half), found); },
                   [&] { mark_keys_inside(keys, longest_key, all.subspan(half), found_by_helper); });

  std::vector<size_t> indexes;
  for (size_t k = 0; k < key_numbers.size(); ++k) {
    if (found[key_numbers[k]] || found_by_helper[key_numbers[k]]) indexes.push_back(k);
  }
  return indexes;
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
  return int_list(std::span<const size_t>(found));
}

PyMethodDef found_inside_methods[] = {
    method<found_inside>("_found_inside", kDoc),
    kEndOfMethods,
};

}  // namespace

int add_found_inside(PyObject* module) { return PyModule_AddFunctions(module, found_inside_methods); }

}  // namespace varezuzad::py
