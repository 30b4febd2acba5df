// Reader of the connection-matrix text file.
//
// The file holds a header line "LEFT_SIZE RIGHT_SIZE" and then lines "LEFT_ID RIGHT_ID COST";
// blank lines are skipped anywhere. The result is the cost array the ConnMatrix part stores:
// the cost of line "a b c" at index b * left_size + a, little-endian i16, cells not named
// keeping cost 0.
//
// A full matrix has hundreds of millions of lines, so the text is read in pieces and never
// held, and each entry line of the usual shape (white space, three decimal numbers) is
// parsed by hand straight into the cost array; any other line goes through the general
// path, which gives the precise error. Stateless.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dic/build/data_source.h"
#include "dic/build/zeroed_buffer.h"
#include "util/error.h"
#include "util/little_endian.h"

namespace varezuzad::build {

struct ConnMatrixData {
  int16_t left_size = 0;
  int16_t right_size = 0;
  ZeroedBuffer costs;  // 2 * left_size * right_size bytes

  int16_t cost(int left, int right) const {
    const size_t index = 2 * (static_cast<size_t>(right) * static_cast<size_t>(left_size) + static_cast<size_t>(left));
    return load_le<int16_t>(costs.data() + index);
  }
};

// Parses matrix text. `file` names the source in error locations (the line is the 1-based
// physical line). Ids outside the declared sizes are rejected instead of writing outside
// the array.
Result<ConnMatrixData> parse_conn_matrix(SourceReader& source, const std::string& file);
Result<ConnMatrixData> parse_conn_matrix(std::string_view text, const std::string& file);

}  // namespace varezuzad::build
