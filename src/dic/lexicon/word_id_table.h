// WordIdTable: the WordPointers part, the list of words spelled by each index form.
//
// The part is a sequence of groups: a varint count, then count varint deltas; the word pointers
// of a group are the running sums of its deltas. A trie value is the byte offset of a group.
// Groups decode lazily and without allocation; every read is bounded by the part, so a corrupt
// table fails the read ("Failed to parse length in WordIdTable", "Failed to parse next word id
// delta", both BinaryParseError) instead of reading outside it.
//
// Thread-safety: immutable; any number of readers may run concurrently.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "util/error.h"

namespace varezuzad::dic {

class WordIdTable {
 public:
  WordIdTable() = default;
  explicit WordIdTable(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  std::span<const uint8_t> bytes() const { return bytes_; }

  // Lazily decodes one group.
  class Group {
   public:
    Group() = default;
    // Remaining word pointers of the group.
    uint32_t remaining() const { return remaining_; }
    // Byte offset just past the group once it has been read to its end.
    size_t position() const { return position_; }
    // Sets `word_pointer` to the next pointer (28 bits, dictionary bits cleared) and returns
    // true; false at the end of the group.
    Result<bool> next(uint32_t& word_pointer);

   private:
    friend class WordIdTable;
    std::span<const uint8_t> bytes_;
    size_t position_ = 0;
    uint32_t remaining_ = 0;
    uint64_t sum_ = 0;
  };

  // The group whose count starts at byte `offset`.
  Result<Group> group(size_t offset) const;

 private:
  std::span<const uint8_t> bytes_;
};

}  // namespace varezuzad::dic
