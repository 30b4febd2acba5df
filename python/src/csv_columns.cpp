// `_csv_columns(text, count)`: the first `count` comma-separated fields of every line of a
// text, as `count` lists of str, one per field position. The splitting runs with the GIL
// released; the str objects are made afterwards. A column of few values (ids, part-of-speech
// names: a few hundred among 400,000 rows) gets one object per distinct value, so that later
// set and dict lookups hash each once.
//
// Quotes are not read here: the lines that hold one are handed back as they stand (their
// fields split at every comma meanwhile), for the caller to split them as CSV. A line of fewer
// than `count` fields (a blank line among them) gives None, and the caller reads the text
// with its general reader, which knows blank lines and how to report a faulty line.
#include "csv_columns.h"

#include <string_view>
#include <utility>
#include <vector>

#include "distinct_texts.h"
#include "module_items.h"
#include "py_call.h"
#include "py_text.h"

namespace varezuzad::py {
namespace {

constexpr const char* kDoc =
    "_csv_columns(text, count) -> tuple[list[list[str]], list[tuple[int, str]]] | None\n"
    "--\n"
    "\n"
    "Internal. The first `count` comma-separated fields of every line of `text` (lines end with\n"
    "\"\\n\", a final line end is optional), as `count` columns in line order; a last field runs to\n"
    "the next comma or the end of its line. In a column of few distinct values, equal values\n"
    "are one str object. Quotes are not read: the (row, line) of every line holding one follows\n"
    "the columns. None when a line has fewer than `count` fields.";

constexpr int64_t kMaxColumns = 4096;

// The values of one column. A column whose first rows repeat few values (ids, parts of
// speech) keeps each distinct text once and per row the number of its text; one whose
// values are mostly distinct (surfaces, readings) keeps each row's text: looking texts up in
// a table of hundreds of thousands would cost more than making their str objects.
class Column {
 public:
  void add(std::string_view value) {
    if (!distinct_rows_) {
      rows_.push_back(values_.add(value));
      if (rows_.size() == kSampleRows && values_.texts().size() * 2 > kSampleRows) keep_row_texts();
      return;
    }
    texts_.push_back(value);
  }

  // Whether each row keeps its own text (`texts`) rather than a number (`distinct`, `rows`).
  bool distinct_rows() const { return distinct_rows_; }
  const std::vector<std::string_view>& texts() const { return texts_; }
  const std::vector<std::string_view>& distinct() const { return values_.texts(); }
  const std::vector<uint32_t>& rows() const { return rows_; }

 private:
  static constexpr size_t kSampleRows = 4096;

  void keep_row_texts() {
    for (uint32_t value : rows_) texts_.push_back(values_.texts()[value]);
    rows_.clear();
    values_ = DistinctTexts();
    distinct_rows_ = true;
  }

  bool distinct_rows_ = false;
  DistinctTexts values_;
  std::vector<uint32_t> rows_;
  std::vector<std::string_view> texts_;
};

// Splits `text` into `columns`, noting the lines that hold a quote in `quoted` (row and
// line); false when it needs the general reader.
bool split_columns(std::string_view text, std::vector<Column>& columns,
                   std::vector<std::pair<size_t, std::string_view>>& quoted) {
  const size_t count = columns.size();
  size_t pos = 0;
  for (size_t row = 0; pos < text.size(); ++row) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (line.find('"') != std::string_view::npos) quoted.emplace_back(row, line);
    size_t start = 0;
    for (size_t k = 0; k < count; ++k) {
      size_t comma = line.find(',', start);
      if (comma == std::string_view::npos) {
        // Quoting only ever joins comma-separated pieces: the line has too few fields.
        if (k + 1 < count) return false;
        comma = line.size();
      }
      columns[k].add(line.substr(start, comma - start));
      start = comma + 1;
    }
  }
  return true;
}

PyObject* column_list(const Column& column) {
  if (column.distinct_rows()) {
    PyRef list = PyRef::steal(PyList_New(static_cast<Py_ssize_t>(column.texts().size())));
    if (!list) return nullptr;
    Py_ssize_t i = 0;
    for (std::string_view text : column.texts()) {
      PyObject* item = to_str(text);
      if (item == nullptr) return nullptr;
      PyList_SET_ITEM(list.get(), i++, item);
    }
    return list.release();
  }
  std::vector<PyRef> values;
  values.reserve(column.distinct().size());
  for (std::string_view text : column.distinct()) {
    values.push_back(PyRef::steal(to_str(text)));
    if (!values.back()) return nullptr;
  }
  PyRef list = PyRef::steal(PyList_New(static_cast<Py_ssize_t>(column.rows().size())));
  if (!list) return nullptr;
  Py_ssize_t i = 0;
  for (uint32_t value : column.rows()) {
    PyObject* item = values[value].get();
    Py_INCREF(item);
    PyList_SET_ITEM(list.get(), i++, item);
  }
  return list.release();
}

PyObject* csv_columns(CallArgs call) {
  static constexpr const char* kNames[] = {"text", "count"};
  static constexpr Signature kSignature{"_csv_columns", kNames, 2};
  PyObject* bound[2];
  if (!bind_arguments(kSignature, call, bound)) return nullptr;
  std::string_view text;
  int64_t count = 0;
  if (!text_argument(bound[0], "text", text) || !int_argument(bound[1], "count", 1, kMaxColumns, count)) {
    return nullptr;
  }
  // `text` stays valid: the str is immutable and the caller holds it for the call.
  std::vector<Column> columns(static_cast<size_t>(count));
  std::vector<std::pair<size_t, std::string_view>> quoted;
  bool plain = false;
  {
    WithoutGil released;
    plain = split_columns(text, columns, quoted);
  }
  if (!plain) Py_RETURN_NONE;
  PyRef column_lists = PyRef::steal(PyList_New(count));
  if (!column_lists) return nullptr;
  for (Py_ssize_t k = 0; k < count; ++k) {
    PyObject* list = column_list(columns[static_cast<size_t>(k)]);
    if (list == nullptr) return nullptr;
    PyList_SET_ITEM(column_lists.get(), k, list);
  }
  PyRef quoted_lines = PyRef::steal(PyList_New(static_cast<Py_ssize_t>(quoted.size())));
  if (!quoted_lines) return nullptr;
  for (size_t i = 0; i < quoted.size(); ++i) {
    PyObject* item = Py_BuildValue("(nN)", static_cast<Py_ssize_t>(quoted[i].first), to_str(quoted[i].second));
    if (item == nullptr) return nullptr;
    PyList_SET_ITEM(quoted_lines.get(), static_cast<Py_ssize_t>(i), item);
  }
  return PyTuple_Pack(2, column_lists.get(), quoted_lines.get());
}

PyMethodDef csv_columns_methods[] = {
    method<csv_columns>("_csv_columns", kDoc),
    kEndOfMethods,
};

}  // namespace

int add_csv_columns(PyObject* module) { return PyModule_AddFunctions(module, csv_columns_methods); }

}  // namespace varezuzad::py
