#include "dic/format/word_id_group.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varezuzad::dic {
namespace {

const uint8_t* bytes_of(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

TEST(WordIdGroupTest, DecodesToTheAppendedPointers) {
  // Deltas 4, 6, 10 give 4, 10, 20; a pointer below the one before is written as delta 0.
  const std::vector<uint32_t> pointers = {4, 10, 20, 20, 0x0fffffff};
  std::string table = "\x7f";  // a byte before the group: groups are found by offset
  append_word_id_group(table, pointers);
  append_word_id_group(table, std::vector<uint32_t>{7, 3});
  EXPECT_EQ(table.substr(1, 5), std::string("\x05\x04\x06\x0a\x00", 5));

  WordIdGroup group;
  const std::span<const uint8_t> bytes(bytes_of(table), table.size());
  ASSERT_TRUE(group.start(bytes, 1));
  std::vector<uint32_t> decoded;
  uint32_t pointer = 0;
  while (group.step(pointer) == WordIdGroup::Step::kWord) decoded.push_back(pointer);
  EXPECT_EQ(decoded, pointers);

  ASSERT_TRUE(group.start(bytes, group.position()));
  decoded.clear();
  while (group.step(pointer) == WordIdGroup::Step::kWord) decoded.push_back(pointer);
  EXPECT_EQ(decoded, (std::vector<uint32_t>{7, 7}));
  EXPECT_FALSE(group.start(bytes, table.size()));
}

}  // namespace
}  // namespace varezuzad::dic
