/*
 * Tests for parse_conn_matrix. It reads connection-matrix text: a "left right" size line, then
 * "left right cost" lines. The result holds both sizes and a byte array of little-endian int16
 * costs, laid out right id first. Errors carry the source name and line number, and a subkind from
 * BuildErrorKind.
 */
#include "dic/build/conn_matrix_reader.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "dic/build/build_error.h"

namespace varezuzad::build {
namespace {

TEST(ConnMatrixReaderTest, StoresCostsByRightThenLeftId) {
  // Blank and whitespace-only lines are skipped anywhere. CR LF endings and tab separators are
  // accepted the same as spaces and LF.
  auto matrix = parse_conn_matrix("\n \t\n3 2\n1 0 100\n\n2 1 -5\r\n\t1\t0\t7\t\n0 1 5 9\n  \n", "matrix.def");
  ASSERT_TRUE(matrix) << matrix.error().display();
  EXPECT_EQ(matrix->left_size, 3);
  EXPECT_EQ(matrix->right_size, 2);
  // 3 * 2 cells of 2 bytes each make 12 bytes.
  ASSERT_EQ(matrix->costs.size(), 12u);
  EXPECT_EQ(matrix->cost(1, 0), 7);  // the later line for a cell wins
  EXPECT_EQ(matrix->cost(2, 1), -5);
  EXPECT_EQ(matrix->cost(0, 1), 5);  // trailing fields are ignored
  EXPECT_EQ(matrix->cost(0, 0), 0);
  // Cell (left 2, right 1) is at index right * left_size + left = 1*3 + 2 = 5, which is bytes 10
  // and 11.
  EXPECT_EQ(matrix->costs[2 * 5], 0xfb);  // little-endian -5 at index 5
  EXPECT_EQ(matrix->costs[2 * 5 + 1], 0xff);
}

TEST(ConnMatrixReaderTest, HeaderOnlyGivesZeroCosts) {
  // A size line with no cost lines and no final newline is valid, and every cell is zero.
  auto matrix = parse_conn_matrix("2 2", "m");
  ASSERT_TRUE(matrix);
  ASSERT_EQ(matrix->costs.size(), 8u);
  EXPECT_TRUE(std::ranges::all_of(matrix->costs.bytes(), [](uint8_t b) { return b == 0; }));
}

TEST(ConnMatrixReaderTest, Errors) {
  const struct {
    std::string text;
    std::string message;
    BuildErrorKind kind;
  } cases[] = {
      {"3\n", "m:1\tInvalid word split format - field right_num did not exist in 3", BuildErrorKind::SplitFormatError},
      {"2 2\r\n1 0\r\n", "m:2\tInvalid word split format - field cost did not exist in 1 0",
       BuildErrorKind::SplitFormatError},
      {"\n3 x\n", "m:2\tInvalid i16 literal x", BuildErrorKind::InvalidI16Literal},
      {"-1 5\n", "<connection>:0\tConnection size left was invalid: -1", BuildErrorKind::InvalidConnSize},
      {"1 -5\n", "<connection>:0\tConnection size right was invalid: -5", BuildErrorKind::InvalidConnSize},
      {"2 2\n1 0", "m:2\tInvalid word split format - field cost did not exist in 1 0", BuildErrorKind::SplitFormatError},
      {"2 2\n\n1 0 40000\n", "m:3\tInvalid i16 literal 40000", BuildErrorKind::InvalidI16Literal},
      {"2 2\n2 0 1\n", "m:2\tThe actual size of left 2 was larger than expected 2", BuildErrorKind::InvalidFieldSize},
      {"2 2\n0 -1 1\n", "m:2\tThe actual size of right -1 was larger than expected 2", BuildErrorKind::InvalidFieldSize},
      {"2 2\n0 0 \xff\n", "m:2\tstream did not contain valid UTF-8", BuildErrorKind::Io},
      {" \n\n", "m:2\tInvalid word split format - field left_num did not exist in ", BuildErrorKind::SplitFormatError},
  };
  for (const auto& c : cases) {
    auto matrix = parse_conn_matrix(c.text, "m");
    ASSERT_FALSE(matrix) << c.text;
    EXPECT_EQ(matrix.error().display(), c.message);
    EXPECT_EQ(matrix.error().subkind(), static_cast<int>(c.kind)) << c.text;
  }
}

}  // namespace
}  // namespace varezuzad::build
