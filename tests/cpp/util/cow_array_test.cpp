/*
 * Tests CowArray, a typed array over caller bytes that reads them in place when it can and takes
 * its own copy on the first set or when the bytes can't be viewed directly. Copies share the
 * borrowed view until one of them writes.
 */
#include "util/cow_array.h"

#include <gtest/gtest.h>

#include <vector>

namespace varezuzad {
namespace {

TEST(CowArrayTest, AlignedViewBorrowsAndCopiesOnFirstWrite) {
  alignas(8) uint8_t bytes[16] = {1, 0, 2, 0, 0xff, 0xff, 4, 0};
  const std::vector<uint8_t> before(bytes, bytes + 16);
  // The buffer is 8-aligned and read from offset 0, so the view borrows it; element 2 is the
  // 0xff,0xff pair, read as -1.
  auto array = CowArray<int16_t>::from_bytes(bytes, 0, 4);
  ASSERT_TRUE(array.is_borrowed());
  EXPECT_EQ(array.data(), reinterpret_cast<const int16_t*>(bytes));
  EXPECT_EQ(array[2], -1);

  CowArray<int16_t> copy = array;
  array.set(1, 0x7fff);
  EXPECT_FALSE(array.is_borrowed());
  EXPECT_EQ(array[1], 0x7fff);
  EXPECT_EQ(array[3], 4);
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 16), before);  // the source is never written
  EXPECT_EQ(copy[1], 2);                                       // an earlier copy still borrows
  EXPECT_TRUE(copy.is_borrowed());
}

TEST(CowArrayTest, UnalignedViewDecodesLittleEndianIntoOwnedStorage) {
  alignas(8) uint8_t bytes[24] = {};
  for (int i = 0; i < 24; ++i) bytes[i] = static_cast<uint8_t>(i + 1);
  // Offset 1 breaks 8-byte alignment, so the bytes are decoded into owned storage: words[0] takes
  // bytes[1..8], which hold 2 to 9, lowest first.
  const auto words = CowArray<uint64_t>::from_bytes(bytes, 1, 2);
  EXPECT_FALSE(words.is_borrowed());
  EXPECT_EQ(words[0], 0x0908070605040302ull);
  EXPECT_EQ(words[1], 0x11100f0e0d0c0b0aull);
  const auto units = CowArray<uint32_t>::from_bytes(bytes, 2, 1);
  EXPECT_EQ(units[0], 0x06050403u);
}

TEST(CowArrayTest, OwnedArraySurvivesCopyAndMove) {
  alignas(8) uint8_t bytes[8] = {1, 0, 0, 0, 2, 0, 0, 0};
  auto array = CowArray<uint32_t>::from_bytes(bytes, 0, 2);
  array.set(0, 9);
  // array already owns its storage after set(0, 9), so this copy needs separate storage for
  // copy.set(1, 7) to stay private.
  CowArray<uint32_t> copy = array;
  copy.set(1, 7);
  CowArray<uint32_t> moved = std::move(array);
  EXPECT_EQ(moved[0], 9u);
  EXPECT_EQ(moved[1], 2u);  // the copy's write did not reach the original
  EXPECT_EQ(copy[0], 9u);
  EXPECT_EQ(copy[1], 7u);
  EXPECT_NE(copy.data(), moved.data());
}

}  // namespace
}  // namespace varezuzad
