#include "dic/build/conn_matrix_reader.h"

#include <array>

#include "dic/build/build_error.h"
#include "dic/build/number_parse.h"
#include "util/little_endian.h"
#include "util/unicode.h"

namespace varezuzad::build {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Splits `line` on runs of white space after trimming; fills up to `fields.size()` fields
// and returns how many there were (capped).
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

bool is_blank(std::string_view line) {
  for (char c : line) {
    if (!is_space(c)) return false;
  }
  return true;
}

}  // namespace

Result<ConnMatrixData> parse_conn_matrix(std::string_view text, const std::string& file) {
  ConnMatrixData matrix;
  bool have_header = false;
  uint64_t line_number = 0;
  size_t pos = 0;
  std::array<std::string_view, 3> fields;
  auto located = [&](const BuildCause& cause) { return fail(cause.at(file, line_number)); };

  while (pos < text.size()) {
    // The line without its ending, so that messages quoting it stay on one line.
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos = end + 1;
    ++line_number;
    if (!unicode::is_valid_utf8(line)) return located(cause::io("stream did not contain valid UTF-8"));
    if (is_blank(line)) continue;

    if (!have_header) {
      const size_t count = split_fields(line, fields, 2);
      if (count < 1) return located(cause::split_format_error("left_num", line));
      auto left = parse_i16(fields[0]);
      if (!left) return located(cause::invalid_i16_literal(fields[0]));
      if (count < 2) return located(cause::split_format_error("right_num", line));
      auto right = parse_i16(fields[1]);
      if (!right) return located(cause::invalid_i16_literal(fields[1]));
      if (*left < 0) return fail(cause::invalid_conn_size("left", *left).at("<connection>", 0));
      if (*right < 0) return fail(cause::invalid_conn_size("right", *right).at("<connection>", 0));
      matrix.left_size = *left;
      matrix.right_size = *right;
      matrix.costs.assign(2 * static_cast<size_t>(*left) * static_cast<size_t>(*right), 0);
      have_header = true;
      continue;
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
    if (left < 0 || left >= matrix.left_size) {
      return located(cause::invalid_field_size("left", left, matrix.left_size));
    }
    if (right < 0 || right >= matrix.right_size) {
      return located(cause::invalid_field_size("right", right, matrix.right_size));
    }
    const size_t index = 2 * (static_cast<size_t>(right) * static_cast<size_t>(matrix.left_size) + left);
    store_le<int16_t>(matrix.costs.data() + index, values[2]);
  }

  // A matrix without a header line has no sizes to build from.
  if (!have_header) return located(cause::split_format_error("left_num", ""));
  return matrix;
}

}  // namespace varezuzad::build
