// WordIdTable: the WordPointers part, the list of words spelled by each index form: a sequence
// of groups (dic/format/word_id_group.h), each found by the byte offset a trie value gives.
//
// Thread-safety: immutable; any number of readers may run concurrently.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "dic/format/word_id_group.h"
#include "util/error.h"

namespace varezuzad::dic {

class WordIdTable {
 public:
  using Group = WordIdGroup;

  WordIdTable() = default;
  explicit WordIdTable(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  std::span<const uint8_t> bytes() const { return bytes_; }

  // The group whose count starts at byte `offset`; false when its count cannot be read.
  bool try_group(size_t offset, Group& group) const { return group.start(bytes_, offset); }

  // The group whose count starts at byte `offset`.
  Result<Group> group(size_t offset) const {
    Group g;
    if (!try_group(offset, g)) [[unlikely]] return fail(word_id_group_count_error());
    return g;
  }

 private:
  std::span<const uint8_t> bytes_;
};

}  // namespace varezuzad::dic
