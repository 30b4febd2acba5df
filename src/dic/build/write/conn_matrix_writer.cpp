/*
 * Writes the two sizes that open the ConnMatrix part, refusing a negative size before anything is
 * appended to out.
 */
#include "dic/build/build_error.h"
#include "dic/build/write/part_writers.h"
#include "util/little_endian.h"

namespace varezuzad::build {

Status write_conn_matrix_sizes(const ConnMatrixData& matrix, std::string& out) {
  if (matrix.left_size < 0) return fail(cause::invalid_conn_size("left", matrix.left_size).at("<connection>", 0));
  if (matrix.right_size < 0) return fail(cause::invalid_conn_size("right", matrix.right_size).at("<connection>", 0));
  append_le<int16_t>(out, matrix.left_size);
  append_le<int16_t>(out, matrix.right_size);
  return {};
}

}  // namespace varezuzad::build
