#include "dic/build/lexicon/csv_reader.h"

#include <bit>
#include <cstring>

#include "util/unicode.h"

namespace varezuzad::build {
namespace {

// Position of the first invalid UTF-8 byte, or npos. ASCII runs and the three-byte
// sequences of Japanese text take a fast path; everything else is decoded strictly.
size_t invalid_utf8_at(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    const unsigned lead = p[i];
    if (lead < 0x80) {
      ++i;
      continue;
    }
    if ((lead & 0xF0) == 0xE0 && i + 2 < n) {
      const unsigned second = p[i + 1];
      // E0 needs A0..BF next (no overlong form), ED 80..9F (no surrogate).
      const unsigned low = lead == 0xE0 ? 0xA0 : 0x80;
      const unsigned high = lead == 0xED ? 0x9F : 0xBF;
      if (second >= low && second <= high && (p[i + 2] & 0xC0) == 0x80) {
        i += 3;
        continue;
      }
    }
    const size_t start = i;
    if (unicode::decode_utf8(text, i) == unicode::kInvalid) return start;
  }
  return std::string_view::npos;
}

// Where the unquoted field at `pos` ends: the first ',', '\n' or '\r', or `size`. Eight bytes at
// a time (a byte equal to c makes (x - 0x01..) & ~x & 0x80.. nonzero, exactly at the first
// such byte).
size_t field_end(const char* data, size_t pos, size_t size) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHighs = 0x8080808080808080ull;
  const auto matches = [](uint64_t word, char c) {
    const uint64_t x = word ^ (kOnes * static_cast<unsigned char>(c));
    return (x - kOnes) & ~x & kHighs;
  };
  if constexpr (std::endian::native == std::endian::little) {
    for (; pos + 8 <= size; pos += 8) {
      uint64_t word;
      std::memcpy(&word, data + pos, 8);
      const uint64_t found = matches(word, ',') | matches(word, '\n') | matches(word, '\r');
      if (found != 0) return pos + static_cast<size_t>(std::countr_zero(found)) / 8;
    }
  }
  while (pos < size && data[pos] != ',' && data[pos] != '\n' && data[pos] != '\r') ++pos;
  return pos;
}

bool ends_field(char c) { return c == ',' || c == '\n' || c == '\r'; }

}  // namespace

Result<bool> CsvReader::skip_byte_order_mark() {
  static constexpr std::string_view kBom = "\xEF\xBB\xBF";
  while (source_.window().size() < kBom.size() && !source_.exhausted()) {
    VZ_RETURN_IF_ERROR(source_.read_more());
  }
  if (source_.window().starts_with(kBom)) source_.consume(kBom.size());
  return true;
}

Result<bool> CsvReader::next(CsvRecord& record) {
  source_.consume(pending_);
  pending_ = 0;
  if (!started_) {
    started_ = true;
    VZ_RETURN_IF_ERROR(skip_byte_order_mark());
  }
  while (true) {
    size_t consumed = 0;
    uint64_t line = line_;
    const Outcome outcome = parse(source_.window(), source_.exhausted(), record, consumed, line);
    if (outcome == Outcome::NeedMore) {
      VZ_RETURN_IF_ERROR(source_.read_more());
      continue;
    }
    if (outcome == Outcome::End) {
      source_.consume(consumed);
      line_ = line;
      return false;
    }
    record.index_ = records_++;
    if (outcome == Outcome::Unclosed) {
      return fail(cause::csv_error("CSV parse error: record " + std::to_string(record.index_) + " (line " +
                                   std::to_string(record.line_) + "): quoted field is not closed")
                      .at(file_, record.line_));
    }
    line_ = line;
    pending_ = consumed;
    const size_t bad_record = invalid_utf8_at(source_.window().substr(0, consumed));
    if (bad_record == std::string_view::npos) return true;
    for (size_t i = 0; i < record.size(); ++i) {
      const size_t bad = invalid_utf8_at(record[i]);
      if (bad == std::string_view::npos) continue;
      return fail(cause::csv_error("CSV parse error: record " + std::to_string(record.index_) + " (line " +
                                   std::to_string(record.line_) + ", field: " + std::to_string(i) +
                                   ", byte: " + std::to_string(record.position_) +
                                   "): invalid utf-8: invalid UTF-8 in field " + std::to_string(i) +
                                   " near byte index " + std::to_string(bad))
                      .at(file_, record.line_));
    }
    return true;
  }
}

// Parses the record at the start of `data` (after any blank lines). `final`: no bytes follow
// `data`. On Record, `consumed` is the bytes up to and including the record's end of line and
// `line` the line after it; on End, the blank bytes skipped. NeedMore: the record (or a
// line end) runs past `data`.
CsvReader::Outcome CsvReader::parse(std::string_view data, bool final, CsvRecord& record, size_t& consumed,
                                    uint64_t& line) const {
  size_t pos = 0;
  const size_t size = data.size();
  // A CR at the end of the data may be half of a CR LF.
  const auto cr_undecided = [&](size_t at) { return !final && at + 1 == size; };

  while (pos < size && (data[pos] == '\n' || data[pos] == '\r')) {
    if (data[pos] == '\r') {
      if (cr_undecided(pos)) return Outcome::NeedMore;
      if (pos + 1 < size && data[pos + 1] == '\n') ++pos;
    }
    ++pos;
    ++line;
  }
  if (pos == size) {
    if (!final) return Outcome::NeedMore;
    consumed = pos;
    return Outcome::End;
  }

  record.data_ = data;
  record.scratch_.clear();
  record.fields_.clear();
  record.line_ = line;
  record.position_ = source_.consumed() + pos;

  while (true) {
    CsvRecord::Field field{false, pos, 0};
    if (data[pos] == '"') {
      // Quoted field: copied only when it holds a doubled quote or text after the closing quote.
      ++pos;
      const size_t content = pos;
      bool closed = false;
      bool copied = false;
      while (pos < size) {
        const char c = data[pos];
        if (c == '"') {
          if (pos + 1 == size && !final) return Outcome::NeedMore;
          if (pos + 1 < size && data[pos + 1] == '"') {
            if (!copied) {
              field = {true, record.scratch_.size(), 0};
              record.scratch_.append(data.substr(content, pos - content));
              copied = true;
            }
            record.scratch_.push_back('"');
            pos += 2;
            continue;
          }
          closed = true;
          ++pos;
          break;
        }
        if (c == '\r' && cr_undecided(pos)) return Outcome::NeedMore;
        if (c == '\n' || (c == '\r' && !(pos + 1 < size && data[pos + 1] == '\n'))) ++line;
        if (copied) record.scratch_.push_back(c);
        ++pos;
      }
      if (!closed) return final ? Outcome::Unclosed : Outcome::NeedMore;
      if (!copied) field = {false, content, pos - 1 - content};
      // Text between the closing quote and the next delimiter is kept as it stands.
      const size_t tail = pos;
      while (pos < size && !ends_field(data[pos])) ++pos;
      if (pos == size && !final) return Outcome::NeedMore;
      if (pos > tail) {
        if (!field.owned) {
          const std::string_view head = data.substr(field.offset, field.length);
          field = {true, record.scratch_.size(), 0};
          record.scratch_.append(head);
        }
        record.scratch_.append(data.substr(tail, pos - tail));
      }
      if (field.owned) field.length = record.scratch_.size() - field.offset;
    } else {
      pos = field_end(data.data(), pos, size);
      if (pos == size && !final) return Outcome::NeedMore;
      field.length = pos - field.offset;
    }
    record.fields_.push_back(field);

    if (pos == size) break;
    if (data[pos] == ',') {
      ++pos;
      if (pos == size) {
        if (!final) return Outcome::NeedMore;
        record.fields_.push_back({false, pos, 0});  // a trailing comma ends with an empty field
        break;
      }
      continue;
    }
    if (data[pos] == '\r') {
      if (cr_undecided(pos)) return Outcome::NeedMore;
      if (pos + 1 < size && data[pos + 1] == '\n') ++pos;
    }
    ++pos;
    ++line;
    break;
  }
  consumed = pos;
  return Outcome::Record;
}

}  // namespace varezuzad::build
