// A small CSV reader for lexicon files, reading from a SourceReader piece by piece.
//
// Dialect: "," between fields, '"' quotes a field, '""' inside quotes is one quote, records
// end at LF, CR LF or CR, fields are not trimmed, records may differ in length. Lines holding
// nothing are skipped, and so is a UTF-8 byte-order mark at the very start. Unquoted fields
// are views of the source's window; only quoted fields holding doubled quotes are copied. A
// record that runs past the window makes the reader read more and parse the record again.
// Every record must be valid UTF-8. One reader per input, not thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dic/build/build_error.h"
#include "dic/build/data_source.h"

namespace varezuzad::build {

class CsvRecord {
 public:
  size_t size() const { return fields_.size(); }
  std::string_view operator[](size_t i) const {
    const Field& f = fields_[i];
    return f.owned ? std::string_view(scratch_).substr(f.offset, f.length) : data_.substr(f.offset, f.length);
  }
  uint64_t line() const { return line_; }          // 1-based line where the record starts
  uint64_t index() const { return index_; }        // 0-based record number
  uint64_t position() const { return position_; }  // byte offset in the source where the record starts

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
  // `file` names the source in the reader's own errors.
  CsvReader(SourceReader& source, std::string file) : source_(source), file_(std::move(file)) {}

  // Reads the next record into `record`; its fields stay valid until the next call. Returns
  // false at the end of the data. A malformed record (invalid UTF-8, a quote left open at the
  // end) is a CsvError placed at the line where the record starts; a failed read is an Io
  // error.
  Result<bool> next(CsvRecord& record);

 private:
  enum class Outcome { Record, End, NeedMore, Unclosed };
  Outcome parse(std::string_view data, bool final, CsvRecord& record, size_t& consumed, uint64_t& line) const;
  Result<bool> skip_byte_order_mark();

  SourceReader& source_;
  std::string file_;
  size_t pending_ = 0;  // bytes of the last record, consumed at the next call
  uint64_t line_ = 1;
  uint64_t records_ = 0;
  bool started_ = false;
};

}  // namespace varezuzad::build
