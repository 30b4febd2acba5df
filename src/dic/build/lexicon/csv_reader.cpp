#include "dic/build/lexicon/csv_reader.h"

#include "util/unicode.h"

namespace varezuzad::build {
namespace {

// Position of the first invalid UTF-8 byte, or npos.
size_t invalid_utf8_at(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t start = pos;
    if (unicode::decode_utf8(text, pos) == unicode::kInvalid) return start;
  }
  return std::string_view::npos;
}

}  // namespace

CauseResult<bool> CsvReader::next(CsvRecord& record) {
  // Skip lines holding nothing.
  while (pos_ < data_.size() && (data_[pos_] == '\n' || data_[pos_] == '\r')) {
    if (data_[pos_] == '\r' && pos_ + 1 < data_.size() && data_[pos_ + 1] == '\n') ++pos_;
    ++pos_;
    ++line_;
  }
  if (pos_ >= data_.size()) return false;

  record.data_ = data_;
  record.scratch_.clear();
  record.fields_.clear();
  record.line_ = line_;
  record.index_ = records_++;
  record.position_ = pos_;

  bool record_done = false;
  while (!record_done) {
    CsvRecord::Field field{false, pos_, 0};
    if (pos_ < data_.size() && data_[pos_] == '"') {
      // Quoted field: copied only when it holds a doubled quote or text after the closing quote.
      ++pos_;
      const size_t content = pos_;
      bool closed = false;
      bool copied = false;
      while (pos_ < data_.size()) {
        const char c = data_[pos_];
        if (c == '"') {
          if (pos_ + 1 < data_.size() && data_[pos_ + 1] == '"') {
            if (!copied) {
              field = {true, record.scratch_.size(), 0};
              record.scratch_.append(data_.substr(content, pos_ - content));
              copied = true;
            }
            record.scratch_.push_back('"');
            pos_ += 2;
            continue;
          }
          closed = true;
          ++pos_;
          break;
        }
        if (c == '\n' || (c == '\r' && !(pos_ + 1 < data_.size() && data_[pos_ + 1] == '\n'))) ++line_;
        if (copied) record.scratch_.push_back(c);
        ++pos_;
      }
      if (!closed) {
        return fail_cause(cause::csv_error("CSV parse error: record " + std::to_string(record.index_) + " (line " +
                                           std::to_string(record.line_) + "): quoted field is not closed"));
      }
      if (!copied) field = {false, content, pos_ - 1 - content};
      // Text between the closing quote and the next delimiter is kept as it stands.
      const size_t tail = pos_;
      while (pos_ < data_.size() && data_[pos_] != ',' && data_[pos_] != '\n' && data_[pos_] != '\r') ++pos_;
      if (pos_ > tail) {
        if (!field.owned) {
          const std::string_view head = data_.substr(field.offset, field.length);
          field = {true, record.scratch_.size(), 0};
          record.scratch_.append(head);
        }
        record.scratch_.append(data_.substr(tail, pos_ - tail));
      }
      if (field.owned) field.length = record.scratch_.size() - field.offset;
    } else {
      while (pos_ < data_.size() && data_[pos_] != ',' && data_[pos_] != '\n' && data_[pos_] != '\r') ++pos_;
      field.length = pos_ - field.offset;
    }
    record.fields_.push_back(field);

    if (pos_ >= data_.size()) {
      record_done = true;
    } else if (data_[pos_] == ',') {
      ++pos_;
    } else {
      if (data_[pos_] == '\r' && pos_ + 1 < data_.size() && data_[pos_ + 1] == '\n') ++pos_;
      ++pos_;
      ++line_;
      record_done = true;
    }
  }

  for (size_t i = 0; i < record.size(); ++i) {
    const size_t bad = invalid_utf8_at(record[i]);
    if (bad == std::string_view::npos) continue;
    return fail_cause(cause::csv_error("CSV parse error: record " + std::to_string(record.index_) + " (line " +
                                       std::to_string(record.line_) + ", field: " + std::to_string(i) +
                                       ", byte: " + std::to_string(record.position_) +
                                       "): invalid utf-8: invalid UTF-8 in field " + std::to_string(i) +
                                       " near byte index " + std::to_string(bad)));
  }
  return true;
}

}  // namespace varezuzad::build
