/*
 * Builds the trie's double array from the keys, turns a failed build into a trie error, and writes
 * the resulting units as little-endian u32 values.
 */
#include "dic/build/build_error.h"
#include "dic/build/write/part_writers.h"
#include "util/little_endian.h"

namespace varezuzad::build {

Result<std::vector<uint32_t>> build_trie(std::span<const TrieKey> keys) {
  std::optional<std::vector<uint32_t>> units = build_double_array(keys);
  if (!units) return fail(cause::trie_build_failure().at("<trie>", 0));
  return std::move(*units);
}

void write_trie(std::span<const uint32_t> units, std::string& out) {
  for (uint32_t unit : units) append_le<uint32_t>(out, unit);
}

}  // namespace varezuzad::build
