// A small CSV reader for lexicon files.
//
// Dialect: "," between fields, '"' quotes a field, '""' inside quotes is one quote, records
// end at LF, CR LF or CR, fields are not trimmed, records may differ in length. Lines holding
// nothing are skipped. Unquoted fields are views of the input; only quoted fields containing
// doubled quotes are copied. Every field must be valid UTF-8. One reader per input, not
// thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dic/build/build_error.h"

namespace varezuzad::build {

class CsvRecord {
 public:
  size_t size() const { return fields_.size(); }
  std::string_view operator[](size_t i) const {
    const Field& f = fields_[i];
    return f.owned ? std::string_view(scratch_).substr(f.offset, f.length) : data_.substr(f.offset, f.length);
  }
  uint64_t line() const { return line_; }      // 1-based line where the record starts
  uint64_t index() const { return index_; }    // 0-based record number
  uint64_t position() const { return position_; }  // byte offset where the record starts

 private:
  friend class CsvReader;
  struct Field {
    bool owned;
    size_t offset;
    size_t length;
  };
  std::string_view data_;
  std::string scratch_;
  std::vector<Field> fields_;
  uint64_t line_ = 0;
  uint64_t index_ = 0;
  uint64_t position_ = 0;
};

class CsvReader {
 public:
  explicit CsvReader(std::string_view data) : data_(data) {}

  // Reads the next record into `record`. Returns false at the end of the data. A failure
  // (invalid UTF-8, a quote left open at the end) is a CsvError cause; `record.line()` then
  // tells where the bad record starts.
  CauseResult<bool> next(CsvRecord& record);

 private:
  std::string_view data_;
  size_t pos_ = 0;
  uint64_t line_ = 1;
  uint64_t records_ = 0;
};

}  // namespace varezuzad::build
