#include "dic/build/conn_matrix_reader.h"

#include <array>
#include <bit>
#include <cstring>

#include "dic/build/build_error.h"
#include "dic/build/number_parse.h"
#include "util/little_endian.h"
#include "util/unicode.h"

namespace varezuzad::build {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Splits `line` on runs of white space after trimming; fills up to `wanted` fields and
// returns how many there were (capped).
size_t split_fields(std::string_view line, std::array<std::string_view, 3>& fields, size_t wanted) {
  size_t count = 0;
  size_t pos = 0;
  while (count < wanted) {
    while (pos < line.size() && is_space(line[pos])) ++pos;
    if (pos == line.size()) break;
    const size_t start = pos;
    while (pos < line.size() && !is_space(line[pos])) ++pos;
    fields[count++] = line.substr(start, pos - start);
  }
  return count;
}

bool is_blank_line(std::string_view line) {
  for (char c : line) {
    if (!is_space(c)) return false;
  }
  return true;
}

// Unsigned decimal digits at `p`, which a non-digit ends (the line's end at the latest):
// advances `p` past them. False when there are none or more than five. With eight readable
// bytes at `p` the digits are found and converted eight bytes at a time (SWAR): a byte is a
// digit when neither b - '0' nor b + 0x46 sets its high bit, and the lowest byte that does is
// exact (the digits below it neither borrow nor carry); the digits, moved to the top with
// zeros before them, are summed in three multiply steps, pairs, then quads, then the eight.
inline bool scan_digits(const char*& p, const char* end, int32_t& value) {
  if constexpr (std::endian::native == std::endian::little) {
    if (end - p >= 8) {
      constexpr uint64_t kZeros = 0x3030303030303030ull;
      uint64_t word;
      std::memcpy(&word, p, 8);
      const uint64_t non_digits = ((word - kZeros) | (word + 0x4646464646464646ull)) & 0x8080808080808080ull;
      const int count = non_digits == 0 ? 8 : std::countr_zero(non_digits) / 8;
      if (count == 0 || count > 5) return false;
      uint64_t digits = (word - kZeros) << (8 * (8 - count));
      digits = ((digits & 0x0F0F0F0F0F0F0F0Full) * 2561) >> 8;
      digits = ((digits & 0x00FF00FF00FF00FFull) * 6553601) >> 16;
      digits = ((digits & 0x0000FFFF0000FFFFull) * 42949672960001ull) >> 32;
      value = static_cast<int32_t>(digits);
      p += count;
      return true;
    }
  }
  const char* const digits = p;
  int32_t v = 0;
  for (unsigned d; (d = static_cast<unsigned>(*p) - '0') < 10 && p - digits < 6; ++p) {
    v = v * 10 + static_cast<int32_t>(d);
  }
  value = v;
  return p != digits && p - digits <= 5;
}

class MatrixParser {
 public:
  explicit MatrixParser(const std::string& file) : file_(file) {}

  // Parses `text`, whole lines only (the last one may lack its line end when the source ends).
  Status parse(std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    // The fast path needs a line end to stop at: a last line without one goes without it.
    const size_t last_newline = text.rfind('\n');
    const char* const terminated_end = last_newline == std::string_view::npos ? p : p + last_newline + 1;
    while (p < end) {
      ++line_;
      if (have_header_ && p < terminated_end && parse_usual_entry(p, end)) continue;
      const void* newline = std::memchr(p, '\n', static_cast<size_t>(end - p));
      const char* line_end = newline == nullptr ? end : static_cast<const char*>(newline) + 1;
      VZ_RETURN_IF_ERROR(parse_line(std::string_view(p, static_cast<size_t>(line_end - p))));
      p = line_end;
    }
    return {};
  }

  Result<ConnMatrixData> finish() {
    // A matrix without a header line has no sizes to build from.
    if (!have_header_) return fail(cause::split_format_error("left_num", "").at(file_, line_));
    return std::move(matrix_);
  }

 private:
  // "a b c" with ids inside the matrix, in ASCII white space, up to the line end: stored, and
  // `p` moves to the next line. Anything else is left to parse_line. The line must end with
  // "\n", which stops every scan.
  bool parse_usual_entry(const char*& p, const char* end) {
    const char* q = p;
    int32_t values[3];
    for (int32_t& value : values) {
      while (*q == ' ' || *q == '\t') ++q;
      const bool negative = *q == '-';
      if (negative || *q == '+') ++q;
      if (!scan_digits(q, end, value)) return false;
      if (negative) value = -value;
      if (*q != ' ' && *q != '\t' && *q != '\n' && *q != '\r') return false;
    }
    while (*q == ' ' || *q == '\t' || *q == '\r') ++q;
    if (*q != '\n') return false;
    const int32_t left = values[0];
    const int32_t right = values[1];
    const int32_t cost = values[2];
    if (left < 0 || left >= matrix_.left_size || right < 0 || right >= matrix_.right_size || cost < -32768 ||
        cost > 32767) {
      return false;
    }
    store_le<int16_t>(matrix_.costs.data() + 2 * (static_cast<size_t>(right) * static_cast<size_t>(matrix_.left_size) +
                                                 static_cast<size_t>(left)),
                      static_cast<int16_t>(cost));
    p = q + 1;
    return true;
  }

  // One line with its line end, the general way.
  Status parse_line(std::string_view line) {
    // Messages quote the line without its ending, so that they stay on one line.
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    auto located = [&](const BuildCause& cause) { return fail(cause.at(file_, line_)); };
    if (!unicode::is_valid_utf8(line)) return located(cause::io("stream did not contain valid UTF-8"));
    if (is_blank_line(line)) return {};
    std::array<std::string_view, 3> fields;

    if (!have_header_) {
      const size_t count = split_fields(line, fields, 2);
      if (count < 1) return located(cause::split_format_error("left_num", line));
      auto left = parse_i16(fields[0]);
      if (!left) return located(cause::invalid_i16_literal(fields[0]));
      if (count < 2) return located(cause::split_format_error("right_num", line));
      auto right = parse_i16(fields[1]);
      if (!right) return located(cause::invalid_i16_literal(fields[1]));
      if (*left < 0) return fail(cause::invalid_conn_size("left", *left).at("<connection>", 0));
      if (*right < 0) return fail(cause::invalid_conn_size("right", *right).at("<connection>", 0));
      matrix_.left_size = *left;
      matrix_.right_size = *right;
      matrix_.costs = ZeroedBuffer(2 * static_cast<size_t>(*left) * static_cast<size_t>(*right));
      have_header_ = true;
      return {};
    }

    const size_t count = split_fields(line, fields, 3);
    static constexpr const char* kNames[] = {"left", "right", "cost"};
    int16_t values[3] = {0, 0, 0};
    for (size_t i = 0; i < 3; ++i) {
      if (i >= count) return located(cause::split_format_error(kNames[i], line));
      auto value = parse_i16(fields[i]);
      if (!value) return located(cause::invalid_i16_literal(fields[i]));
      values[i] = *value;
    }
    const int16_t left = values[0];
    const int16_t right = values[1];
    if (left < 0 || left >= matrix_.left_size) {
      return located(cause::invalid_field_size("left", left, matrix_.left_size));
    }
    if (right < 0 || right >= matrix_.right_size) {
      return located(cause::invalid_field_size("right", right, matrix_.right_size));
    }
    const size_t index = 2 * (static_cast<size_t>(right) * static_cast<size_t>(matrix_.left_size) + left);
    store_le<int16_t>(matrix_.costs.data() + index, values[2]);
    return {};
  }

  const std::string& file_;
  ConnMatrixData matrix_;
  bool have_header_ = false;
  uint64_t line_ = 0;
};

}  // namespace

Result<ConnMatrixData> parse_conn_matrix(SourceReader& source, const std::string& file) {
  MatrixParser parser(file);
  while (true) {
    const std::string_view window = source.window();
    size_t complete = window.size();
    if (!source.exhausted()) {
      const size_t last_newline = window.rfind('\n');
      complete = last_newline == std::string_view::npos ? 0 : last_newline + 1;
    }
    VZ_RETURN_IF_ERROR(parser.parse(window.substr(0, complete)));
    source.consume(complete);
    if (source.exhausted()) break;
    VZ_RETURN_IF_ERROR(source.read_more());
  }
  return parser.finish();
}

Result<ConnMatrixData> parse_conn_matrix(std::string_view text, const std::string& file) {
  VZ_ASSIGN_OR_RETURN(SourceReader source, SourceReader::open(DataSource::memory(text)));
  return parse_conn_matrix(source, file);
}

}  // namespace varezuzad::build
