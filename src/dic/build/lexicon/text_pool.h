// TextPool: the texts of one dictionary build, each stored once and named by a dense id.
//
// Lexicon rows hold text ids instead of strings: a text that many rows share (a reading, a
// referenced headword) costs its bytes once, equal texts are equal ids, and the later stages
// index plain arrays by id instead of hashing strings again. The bytes live in blocks that
// never move, so a text's view stays valid for the pool's life. Id 0 is the empty text.
// Lookup is open addressing over (hash, id) slots. Not thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace varezuzad::build {

using TextId = uint32_t;

class TextPool {
 public:
  static constexpr TextId kEmpty = 0;

  TextPool();
  TextPool(TextPool&&) noexcept = default;
  TextPool& operator=(TextPool&&) noexcept = default;

  // The hash that lookups of `text` use: a caller that starts a lookup early hashes once.
  static uint64_t hash_of(std::string_view text);
  // The id of `text`, stored with the next id when it is new; `hash` is hash_of(text).
  TextId intern(std::string_view text) { return intern(text, hash_of(text)); }
  TextId intern(std::string_view text, uint64_t hash);
  // Starts fetching the memory a lookup of the text with this hash reads first.
  void prefetch(uint64_t hash) const { __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]); }
  // The id of `text` when it is stored.
  std::optional<TextId> find(std::string_view text) const;

  std::string_view operator[](TextId id) const { return texts_[id]; }
  size_t size() const { return texts_.size(); }

 private:
  size_t slot_of(std::string_view text, uint64_t hash) const;
  std::string_view store(std::string_view text);
  void grow();

  std::vector<std::string_view> texts_;  // by id
  // 0: free; otherwise the hash's high 32 bits and id + 1.
  std::vector<uint64_t> slots_;
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* free_ = nullptr;
  size_t free_bytes_ = 0;
};

}  // namespace varezuzad::build
