// `_compound_splits(paths, readings, entries)`: for each compound headword, whether the best
// analysis of it (`_word_parts`) makes a split: two or more dictionary words that may be
// parts, whose pieces look like words, and whose readings, joined with the usual sound
// changes, make up the headword's reading (another reading of a part, from a homograph of the
// same text and part of speech, may be swapped in). The rules read code points: texts are
// copied out of their str objects as UTF-32 once.
#include "compound_splits.h"

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "module_items.h"
#include "py_call.h"
#include "py_list.h"

namespace varezuzad::py {
namespace {

constexpr const char* kDoc =
    "_compound_splits(paths, readings, entries) -> list[list[int] | None]\n"
    "--\n"
    "\n"
    "Internal. For each compound headword, its split as entry numbers, or None. `paths[i]` is\n"
    "the analysis of headword i in entry numbers (-1 for a word that is no entry), `readings[i]`\n"
    "its reading; `entries` is (surfaces, texts, pos_ids, readings, may_be_part), one list each\n"
    "by entry number.";

// More combinations of homograph readings than this are not tried.
constexpr size_t kMaxCombinations = 64;

bool in(char32_t c, char32_t first, char32_t last) { return c >= first && c <= last; }

bool is_kana(char32_t c) { return in(c, 0x3041, 0x309F) || in(c, 0x30A0, 0x30FF) || in(c, 0xFF66, 0xFF9F); }

bool is_kanji(char32_t c) {
  return in(c, 0x3400, 0x4DBF) || in(c, 0x4E00, 0x9FFF) || in(c, 0xF900, 0xFAFF) || in(c, 0x20000, 0x3134F) ||
         c == U'々' || c == U'〆';
}

bool all_kana(std::u32string_view text) {
  if (text.empty()) return false;
  for (char32_t c : text) {
    if (!is_kana(c)) return false;
  }
  return true;
}

bool has_kanji(std::u32string_view text) {
  for (char32_t c : text) {
    if (is_kanji(c)) return true;
  }
  return false;
}

// Whether the pieces look like words rather than fragments that happen to be spelled like
// words. One-character pieces stand at either end only (東京 / 都, 大 / 曽根), never in the
// middle (上 / 香 / 楽), at most one of them, and are no kana (はし / ご). A kana piece of two
// characters stands next to a piece with kanji (ひと / 汗, ガス / 管): between kana alone it is
// a fragment (ハン / サム, どん / ぶり, あし / らい), while アイス / クリーム are words.
bool plausible_pieces(std::span<const std::u32string_view> surfaces) {
  const size_t last = surfaces.size() - 1;
  bool single = false;
  for (size_t i = 0; i < surfaces.size(); ++i) {
    if (surfaces[i].size() != 1) continue;
    if (single || (i > 0 && i < last) || all_kana(surfaces[i])) return false;
    single = true;
  }
  for (size_t i = 0; i < surfaces.size(); ++i) {
    if (surfaces[i].size() >= 3 || !all_kana(surfaces[i])) continue;
    const bool beside_kanji = (i > 0 && has_kanji(surfaces[i - 1])) || (i < last && has_kanji(surfaces[i + 1]));
    if (!beside_kanji) return false;
  }
  return true;
}

// Readings of parts join with sound changes at their seams: the first kana of a later part
// may be voiced (rendaku: 日本 + 橋 = ニホンバシ), a final ク, キ, チ or ツ may become ッ
// (学 + 校 = ガッコウ).
constexpr std::u32string_view kUnvoiced = U"カキクケコサシスセソタチツテトハヒフヘホ";
constexpr std::u32string_view kVoiced = U"ガギグゲゴザジズゼゾダヂヅデドバビブベボ";
constexpr std::u32string_view kSemiUnvoiced = U"ハヒフヘホ";
constexpr std::u32string_view kSemiVoiced = U"パピプペポ";
constexpr std::u32string_view kGeminating = U"クキチツ";

// `to` is `from` with a sound change of the `changed` table, whose plain forms are `plain`.
bool changed_sound(char32_t from, char32_t to, std::u32string_view plain, std::u32string_view changed) {
  const size_t at = plain.find(from);
  return at != std::u32string_view::npos && changed[at] == to;
}

// Whether the part readings, joined with the usual sound changes, make up `reading`.
bool readings_agree(std::u32string_view reading, std::span<const std::u32string_view> parts) {
  size_t total = 0;
  for (std::u32string_view part : parts) total += part.size();
  if (total != reading.size()) return false;
  size_t at = 0;
  const size_t last = parts.size() - 1;
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::u32string_view part = parts[i];
    const std::u32string_view piece = reading.substr(at, part.size());
    at += part.size();
    if (piece == part || part.empty()) continue;
    const char32_t head = piece.front();
    const char32_t tail = piece.back();
    const bool head_fits = head == part.front() || (i > 0 && (changed_sound(part.front(), head, kUnvoiced, kVoiced) ||
                                                              changed_sound(part.front(), head, kSemiUnvoiced, kSemiVoiced)));
    if (!head_fits) return false;
    const bool geminated = i < last && kGeminating.find(part.back()) != std::u32string_view::npos && tail == U'ッ';
    if (part.size() > 1 && !(tail == part.back() || geminated)) return false;
    if (part.size() > 1 && piece.substr(1, piece.size() - 2) != part.substr(1, part.size() - 2)) return false;
  }
  return true;
}

// The entries that parts are drawn from, by entry number.
struct Entries {
  std::vector<std::u32string> surfaces;
  std::vector<std::u32string> readings;
  std::vector<uint8_t> may_be_part;
  // Groups of the entries that may be parts with the same text and POS, each in entry order,
  // and the group of each such entry (the others have none): homographs a part may stand for
  // when its reading fits better.
  std::vector<std::vector<uint32_t>> homograph_groups;
  std::vector<uint32_t> group_of;

  // The homographs of an entry that may be a part.
  const std::vector<uint32_t>& homographs(uint32_t entry) const { return homograph_groups[group_of[entry]]; }
};

// The parts, homographs swapped in where their reading fits, when their readings make up
// `reading`; nullopt otherwise. The first combination that fits wins, the first part's
// homographs varying slowest.
std::optional<std::vector<uint32_t>> fitting_readings(const Entries& entries, std::u32string_view reading,
                                                      const std::vector<uint32_t>& parts) {
  std::vector<std::u32string_view> part_readings;
  for (uint32_t p : parts) part_readings.push_back(entries.readings[p]);
  if (readings_agree(reading, part_readings)) return parts;
  // Another reading of a part may fit (日本 as ニホン rather than ニッポン).
  size_t combinations = 1;
  bool choice = false;
  for (uint32_t p : parts) {
    combinations *= entries.homographs(p).size();
    choice = choice || entries.homographs(p).size() > 1;
    if (combinations > kMaxCombinations) return std::nullopt;
  }
  if (!choice) return std::nullopt;
  std::vector<size_t> picked(parts.size(), 0);  // a counter whose last digit runs fastest
  std::vector<uint32_t> combination(parts.size());
  for (size_t n = 0; n < combinations; ++n) {
    for (size_t i = 0; i < parts.size(); ++i) {
      combination[i] = entries.homographs(parts[i])[picked[i]];
      part_readings[i] = entries.readings[combination[i]];
    }
    if (readings_agree(reading, part_readings)) return combination;
    for (size_t i = parts.size(); i-- > 0;) {
      if (++picked[i] < entries.homographs(parts[i]).size()) break;
      picked[i] = 0;
    }
  }
  return std::nullopt;
}

std::optional<std::vector<uint32_t>> accepted(const Entries& entries, std::u32string_view reading,
                                              const std::vector<int64_t>& path) {
  if (path.size() < 2) return std::nullopt;
  std::vector<uint32_t> parts;
  std::vector<std::u32string_view> surfaces;
  for (int64_t p : path) {
    if (p < 0 || !entries.may_be_part[static_cast<size_t>(p)]) return std::nullopt;
    parts.push_back(static_cast<uint32_t>(p));
    surfaces.push_back(entries.surfaces[static_cast<size_t>(p)]);
  }
  if (!plausible_pieces(surfaces)) return std::nullopt;
  return fitting_readings(entries, reading, parts);
}

// --- Arguments.

bool code_points(PyObject* value, const char* name, std::u32string& out) {
  if (!PyUnicode_Check(value)) return wrong_argument_type(name, "str", value);
  const Py_ssize_t size = PyUnicode_GET_LENGTH(value);
  const int kind = PyUnicode_KIND(value);
  const void* data = PyUnicode_DATA(value);
  out.resize(static_cast<size_t>(size));
  for (Py_ssize_t i = 0; i < size; ++i) out[static_cast<size_t>(i)] = PyUnicode_READ(kind, data, i);
  return true;
}

// A list argument of `size` items (any size when `size` is negative).
PyObject* list_of(PyObject* value, const char* name, Py_ssize_t size) {
  if (!PyList_Check(value)) {
    wrong_argument_type(name, "list", value);
    return nullptr;
  }
  if (size >= 0 && PyList_GET_SIZE(value) != size) {
    PyErr_Format(PyExc_ValueError, "_compound_splits: '%s' has %zd items, expected %zd", name,
                 PyList_GET_SIZE(value), size);
    return nullptr;
  }
  return value;
}

bool texts_of(PyObject* value, const char* name, Py_ssize_t size, std::vector<std::u32string>& out) {
  PyObject* list = list_of(value, name, size);
  if (list == nullptr) return false;
  out.resize(static_cast<size_t>(PyList_GET_SIZE(list)));
  for (Py_ssize_t i = 0; i < PyList_GET_SIZE(list); ++i) {
    if (!code_points(PyList_GET_ITEM(list, i), name, out[static_cast<size_t>(i)])) return false;
  }
  return true;
}

bool entries_of(PyObject* value, Entries& entries) {
  if (!PyTuple_Check(value) || PyTuple_GET_SIZE(value) != 5) {
    return wrong_argument_type("entries", "a tuple (surfaces, texts, pos_ids, readings, may_be_part)", value);
  }
  PyObject* surfaces = list_of(PyTuple_GET_ITEM(value, 0), "entries", -1);
  if (surfaces == nullptr) return false;
  const Py_ssize_t size = PyList_GET_SIZE(surfaces);
  std::vector<std::u32string> texts;
  if (!texts_of(surfaces, "entries", size, entries.surfaces) ||
      !texts_of(PyTuple_GET_ITEM(value, 1), "entries", size, texts) ||
      !texts_of(PyTuple_GET_ITEM(value, 3), "entries", size, entries.readings)) {
    return false;
  }
  PyObject* pos_ids = list_of(PyTuple_GET_ITEM(value, 2), "entries", size);
  PyObject* may_be_part = list_of(PyTuple_GET_ITEM(value, 4), "entries", size);
  if (pos_ids == nullptr || may_be_part == nullptr) return false;
  entries.may_be_part.resize(static_cast<size_t>(size));
  struct HomographKey {
    std::u32string_view text;
    long pos_id;
    bool operator==(const HomographKey&) const = default;
  };
  struct HomographKeyHash {
    size_t operator()(const HomographKey& key) const {
      return std::hash<std::u32string_view>{}(key.text) * 31 + static_cast<size_t>(key.pos_id);
    }
  };
  std::unordered_map<HomographKey, uint32_t, HomographKeyHash> group_numbers;
  entries.group_of.assign(static_cast<size_t>(size), 0);
  for (Py_ssize_t i = 0; i < size; ++i) {
    const int part = PyObject_IsTrue(PyList_GET_ITEM(may_be_part, i));
    const long pos_id = PyLong_AsLong(PyList_GET_ITEM(pos_ids, i));
    if (part < 0 || (pos_id == -1 && PyErr_Occurred())) return false;
    entries.may_be_part[static_cast<size_t>(i)] = part != 0;
    if (!part) continue;
    const auto [found, added] = group_numbers.try_emplace({texts[static_cast<size_t>(i)], pos_id},
                                                          static_cast<uint32_t>(entries.homograph_groups.size()));
    if (added) entries.homograph_groups.emplace_back();
    entries.homograph_groups[found->second].push_back(static_cast<uint32_t>(i));
    entries.group_of[static_cast<size_t>(i)] = found->second;
  }
  return true;
}

// A path of entry numbers below `entry_count`, or -1.
bool path_of(PyObject* value, size_t entry_count, std::vector<int64_t>& out) {
  PyRef items = PyRef::steal(PySequence_Fast(value, "_compound_splits: a path must be a sequence of int"));
  if (!items) return false;
  out.resize(static_cast<size_t>(PySequence_Fast_GET_SIZE(items.get())));
  for (size_t i = 0; i < out.size(); ++i) {
    out[i] = PyLong_AsLongLong(PySequence_Fast_GET_ITEM(items.get(), static_cast<Py_ssize_t>(i)));
    if (out[i] == -1 && PyErr_Occurred()) return false;
    if (out[i] < -1 || out[i] >= static_cast<int64_t>(entry_count)) {
      PyErr_Format(PyExc_IndexError, "_compound_splits: entry number %lld is out of range", out[i]);
      return false;
    }
  }
  return true;
}

PyObject* compound_splits(CallArgs call) {
  static constexpr const char* kNames[] = {"paths", "readings", "entries"};
  static constexpr Signature kSignature{"_compound_splits", kNames, 3};
  PyObject* bound[3];
  if (!bind_arguments(kSignature, call, bound)) return nullptr;
  Entries entries;
  if (!entries_of(bound[2], entries)) return nullptr;
  PyObject* paths = list_of(bound[0], "paths", -1);
  if (paths == nullptr) return nullptr;
  PyObject* readings = list_of(bound[1], "readings", PyList_GET_SIZE(paths));
  if (readings == nullptr) return nullptr;

  PyRef result = PyRef::steal(PyList_New(PyList_GET_SIZE(paths)));
  if (!result) return nullptr;
  std::vector<int64_t> path;
  std::u32string reading;
  for (Py_ssize_t i = 0; i < PyList_GET_SIZE(paths); ++i) {
    if (!path_of(PyList_GET_ITEM(paths, i), entries.surfaces.size(), path) || !code_points(PyList_GET_ITEM(readings, i), "readings", reading)) {
      return nullptr;
    }
    const std::optional<std::vector<uint32_t>> split = accepted(entries, reading, path);
    PyObject* item = Py_None;
    if (split) {
      item = int_list(std::span<const uint32_t>(*split));
      if (item == nullptr) return nullptr;
    } else {
      Py_INCREF(item);
    }
    PyList_SET_ITEM(result.get(), i, item);
  }
  return result.release();
}

PyMethodDef compound_splits_methods[] = {
    method<compound_splits>("_compound_splits", kDoc),
    kEndOfMethods,
};

}  // namespace

int add_compound_splits(PyObject* module) { return PyModule_AddFunctions(module, compound_splits_methods); }

}  // namespace varezuzad::py
