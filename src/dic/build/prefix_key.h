#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace varezuzad::build {

// The first eight bytes of a text as a number that orders like the bytes: sorting by it
// settles most comparisons of texts without touching their bytes again.
inline uint64_t prefix_key(std::string_view text) {
  unsigned char bytes[8] = {};
  if (!text.empty()) std::memcpy(bytes, text.data(), std::min<size_t>(8, text.size()));
  uint64_t key = 0;
  for (unsigned char b : bytes) key = (key << 8) | b;
  return key;
}

}  // namespace varezuzad::build
