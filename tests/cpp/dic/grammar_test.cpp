/*
 * Checks parse_conn_matrix and parse_pos_table on hand-built parts, and the Grammar that holds
 * them. A matrix part is two i16 sizes followed by i16 costs. Ids whose flat index falls outside
 * the array get kOutOfMatrixCost, and an edit copies borrowed bytes first. A POS table is an i16
 * count followed by six UTF-16 strings per entry, and Grammar can append more entries after
 * loading.
 */
#include "dic/grammar.h"

#include <gtest/gtest.h>

#include "dic/dictionary_fixture.h"

namespace varezuzad::dic {
namespace {

using testing::Bytes;

// Writes the two sizes, then cells costs equal to their own index so a read shows which cell was
// chosen, then extra padding bytes.
std::vector<uint8_t> matrix_part(int16_t left, int16_t right, int cells, int extra = 0) {
  Bytes b;
  b.i16(left).i16(right);
  for (int i = 0; i < cells; ++i) b.i16(static_cast<int16_t>(i));
  for (int i = 0; i < extra; ++i) b.u8(0);
  return b.data;
}

TEST(ConnectionMatrixTest, ReadsRowsByLeftId) {
  const auto part = matrix_part(3, 2, 6);
  const auto matrix = parse_conn_matrix(part);
  ASSERT_TRUE(matrix) << matrix.error().display();
  EXPECT_EQ(matrix->left_size(), 3);
  EXPECT_EQ(matrix->right_size(), 2);
  // The cell index is left_id * left size + right_id: 1 * 3 + 1 = 4. The next two are 0 * 3 + 2
  // and 1 * 3 + 0.
  EXPECT_EQ(matrix->connect_cost(/*right_id=*/1, /*left_id=*/1), 4);
  EXPECT_EQ(matrix->connect_cost(2, 0), 2);
  EXPECT_EQ(matrix->connect_cost(0, 1), 3);
}

TEST(ConnectionMatrixTest, SizeChecks) {
  // Without padding this part is exactly 4 + 6 * 2 = 16 bytes. Dropping one byte must fail with a
  // grammar error whose display carries the matrix context.
  const auto short_by_one = matrix_part(3, 2, 6, 0);
  EXPECT_TRUE(parse_conn_matrix(std::span(short_by_one).first(short_by_one.size())));
  const auto r = parse_conn_matrix(std::span(short_by_one).first(short_by_one.size() - 1));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().display(), "connection matrix: Invalid grammar");
  EXPECT_EQ(r.error().root_cause().kind(), ErrorKind::InvalidDictionaryGrammar);
  EXPECT_TRUE(parse_conn_matrix(matrix_part(3, 2, 6, 1)));  // a trailing byte is ignored
  EXPECT_EQ(parse_conn_matrix(matrix_part(-1, 2, 0)).error().display(), "connection matrix: Invalid grammar");
  // Too short even for the two sizes, so the failure is a parse error rather than a grammar error.
  const std::vector<uint8_t> three = {1, 0, 1};
  EXPECT_EQ(parse_conn_matrix(three).error().kind(), ErrorKind::BinaryParseError);
  EXPECT_TRUE(parse_conn_matrix(matrix_part(0, 0, 0)));
}

TEST(ConnectionMatrixTest, IdsOutsideTheArrayNeverReadPastIt) {
  const auto part = matrix_part(3, 2, 6);
  auto matrix = parse_conn_matrix(part).value();
  // Right 0 with left 2 maps to index 6, one past the six cells. The setter refuses index 5 * 3 +
  // 0 = 15 the same way.
  EXPECT_EQ(matrix.connect_cost(0, 2), ConnectionMatrix::kOutOfMatrixCost);
  EXPECT_EQ(matrix.connect_cost(0xffff, 0xffff), ConnectionMatrix::kOutOfMatrixCost);
  EXPECT_FALSE(matrix.set_connect_cost(0, 5, 1));
}

TEST(ConnectionMatrixTest, EditCopiesAndLeavesTheFileBytesAlone) {
  Bytes b;
  b.i16(8).i16(8);
  for (int i = 0; i < 64; ++i) b.i16(static_cast<int16_t>(i));
  const std::vector<uint8_t> before = b.data;
  Grammar grammar({}, parse_conn_matrix(b.data).value());
  // The matrix still points into b.data. set_connect_cost must copy before writing, so the buffer
  // stays equal to before, and untouched cells keep their values (4 + 7 * 8).
  ASSERT_TRUE(grammar.matrix()->costs().is_borrowed());
  ASSERT_TRUE(grammar.set_connect_cost(/*right_id=*/5, /*left_id=*/7, 32767));
  EXPECT_EQ(grammar.connect_cost(5, 7), 32767);
  EXPECT_EQ(grammar.connect_cost(4, 7), 7 * 8 + 4);
  EXPECT_EQ(b.data, before);
}

TEST(PosTableTest, DecodesEntriesAndAppends) {
  Bytes b;
  b.i16(2);
  // The first entry has six fields; the second has six empty strings and must equal a default
  // PosEntry.
  for (const char* s : {"名詞", "普通名詞", "一般", "*", "*", "*"}) b.utf16(s);
  for (int i = 0; i < 6; ++i) b.utf16("");
  const auto list = parse_pos_table(b.data);
  ASSERT_TRUE(list) << list.error().display();
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0], (PosEntry{"名詞", "普通名詞", "一般", "*", "*", "*"}));
  EXPECT_EQ((*list)[1], PosEntry{});

  Grammar grammar(*list, std::nullopt);
  EXPECT_FALSE(grammar.has_matrix());
  const PosEntry added{"動詞", "*", "*", "*", "*", "*"};
  // Appended entries take the next indexes, so the new entry is POS 2.
  grammar.append_pos(std::span(&added, 1));
  EXPECT_EQ(grammar.pos_count(), 3u);
  EXPECT_EQ(grammar.pos(2)[0], "動詞");

  Bytes empty;
  empty.i16(0);
  EXPECT_TRUE(parse_pos_table(empty.data).value().empty());
}

TEST(PosTableTest, Failures) {
  Bytes missing_length;
  missing_length.i16(1).utf16("a");  // the second of six strings has no length field
  EXPECT_EQ(parse_pos_table(missing_length.data).error().kind(), ErrorKind::BinaryParseError);
  Bytes units_past_end;
  // A length of 5 with only one unit present is reported as bad UTF-16, not as a parse error.
  units_past_end.i16(1).u16(5).u16('a');
  EXPECT_EQ(parse_pos_table(units_past_end.data).error().kind(), ErrorKind::InvalidUtf16InBinary);
  Bytes lone_surrogate;
  lone_surrogate.i16(1).u16(1).u16(0xDC00);
  EXPECT_EQ(parse_pos_table(lone_surrogate.data).error().kind(), ErrorKind::InvalidUtf16InBinary);
  EXPECT_EQ(parse_pos_table(std::vector<uint8_t>{1}).error().kind(), ErrorKind::BinaryParseError);
  Bytes negative;
  negative.i16(-1);
  // A negative count reads fine as bytes but is refused as a grammar error.
  EXPECT_EQ(parse_pos_table(negative.data).error().kind(), ErrorKind::InvalidDictionaryGrammar);
}

}  // namespace
}  // namespace varezuzad::dic
