/*
 * Interns texts so that each distinct text gets one dense id, in order of first arrival, with id 0
 * held by the empty text. store copies the bytes into blocks, and slots_ is a power-of-two table
 * probed linearly from the hash's low bits. intern keeps that table at most half full by calling
 * grow first, and grow rebuilds every slot from texts_.
 */
#include "dic/build/lexicon/text_pool.h"

#include <cstring>
#include <functional>

namespace varezuzad::build {
namespace {

constexpr size_t kBlockBytes = size_t{1} << 20;
constexpr size_t kInitialSlots = size_t{1} << 16;

// The id is stored plus one so that even id 0 packs to a nonzero value, leaving 0 to mean a free
// slot; id_in undoes the shift.
uint64_t slot_value(uint64_t hash, TextId id) { return (hash & 0xffffffff00000000ull) | (uint64_t{id} + 1); }
TextId id_in(uint64_t slot) { return static_cast<TextId>((slot & 0xffffffffu) - 1); }

}  // namespace

TextPool::TextPool() : slots_(kInitialSlots, 0) {
  texts_.push_back({});
  // Registers the empty text as id 0, so interning or finding "" always stops at this slot and
  // store never receives an empty text.
  slots_[slot_of({}, hash_of({}))] = slot_value(hash_of({}), kEmpty);
}

uint64_t TextPool::hash_of(std::string_view text) { return std::hash<std::string_view>{}(text); }

// The slot holding `text`, or the free slot where it would go.
size_t TextPool::slot_of(std::string_view text, uint64_t hash) const {
  const size_t mask = slots_.size() - 1;
  const uint64_t high = hash & 0xffffffff00000000ull;
  for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const uint64_t value = slots_[slot];
    if (value == 0) return slot;
    // The stored high hash bits rule out most mismatches before any text bytes are compared.
    if ((value & 0xffffffff00000000ull) == high && texts_[id_in(value)] == text) return slot;
  }
}

TextId TextPool::intern(std::string_view text, uint64_t hash) {
  size_t slot = slot_of(text, hash);
  if (slots_[slot] != 0) return id_in(slots_[slot]);
  // Keeps the table at most half full: with 65536 slots, the insert that would make 32769 texts
  // first doubles it to 131072. The slot is then searched again, since grow moves every entry.
  if ((texts_.size() + 1) * 2 > slots_.size()) {
    grow();
    slot = slot_of(text, hash);
  }
  const auto id = static_cast<TextId>(texts_.size());
  texts_.push_back(store(text));
  slots_[slot] = slot_value(hash, id);
  return id;
}

std::optional<TextId> TextPool::find(std::string_view text) const {
  const uint64_t slot = slots_[slot_of(text, hash_of(text))];
  if (slot == 0) return std::nullopt;
  return id_in(slot);
}

std::string_view TextPool::store(std::string_view text) {
  // A text that does not fit the current block's rest opens a new block of at least kBlockBytes,
  // or the text's size when that is larger; the old block's rest stays unused and no earlier view
  // moves.
  if (text.size() > free_bytes_) {
    const size_t bytes = std::max(kBlockBytes, text.size());
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(bytes));
    free_ = blocks_.back().get();
    free_bytes_ = bytes;
  }
  std::memcpy(free_, text.data(), text.size());
  const std::string_view stored(free_, text.size());
  free_ += text.size();
  free_bytes_ -= text.size();
  return stored;
}

void TextPool::grow() {
  std::vector<uint64_t> old(slots_.size() * 2, 0);
  old.swap(slots_);
  const size_t mask = slots_.size() - 1;
  // Every stored text is distinct, so reinsertion only needs a free slot and never compares texts.
  for (TextId id = 0; id < texts_.size(); ++id) {
    const uint64_t hash = hash_of(texts_[id]);
    size_t slot = hash & mask;
    while (slots_[slot] != 0) slot = (slot + 1) & mask;
    slots_[slot] = slot_value(hash, id);
  }
}

}  // namespace varezuzad::build
