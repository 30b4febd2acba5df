/*
 * Interns parts of speech, each six texts, giving each distinct set a 16-bit id equal to its
 * position in entries_. Lookup uses open addressing with linear probing over slots_, which stores
 * id + 1, has a power-of-two size, and is kept at least twice the entry count. get_or_add first
 * tries the id it returned last, then hashes and probes, and appends only on a miss.
 * push_inherited appends even if an equal entry exists, and lookups keep finding the first one.
 */
#include "dic/build/lexicon/pos_table.h"

namespace varezuzad::build {
namespace {

bool same_texts(const PosTexts& entry, const PosViews& texts) {
  for (size_t i = 0; i < texts.size(); ++i) {
    if (entry[i] != texts[i]) return false;
  }
  return true;
}

}  // namespace

uint64_t PosTable::hash_of(const PosViews& texts) {
  uint64_t hash = 0xcbf29ce484222325ull;  // FNV-1a over the texts, each ended by a NUL
  for (std::string_view text : texts) {
    for (char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
    hash *= 0x100000001b3ull;
  }
  // Folds the high bits into the low ones, since the slot is taken from the low bits through the
  // mask.
  return hash ^ (hash >> 32);
}

std::optional<uint16_t> PosTable::find(const PosViews& texts, uint64_t hash) const {
  if (slots_.empty()) return std::nullopt;
  const size_t mask = slots_.size() - 1;
  // Probing stops at a free slot; one always exists because entries fill at most half the slots.
  for (size_t slot = hash & mask; slots_[slot] != 0; slot = (slot + 1) & mask) {
    const uint32_t id = slots_[slot] - 1;
    if (hashes_[id] != hash) continue;
    if (same_texts(entries_[id], texts)) return static_cast<uint16_t>(id);
  }
  return std::nullopt;
}

uint16_t PosTable::append(const PosViews& texts, uint64_t hash) {
  const auto id = static_cast<uint16_t>(entries_.size());
  // Checked before the push, so a duplicate from push_inherited leaves the earlier entry in the
  // index.
  const bool indexed = find(texts, hash).has_value();
  entries_.push_back({std::string(texts[0]), std::string(texts[1]), std::string(texts[2]), std::string(texts[3]),
                      std::string(texts[4]), std::string(texts[5])});
  hashes_.push_back(hash);
  // The first append grows the empty index to 64 slots; the 33rd entry (66 > 64) grows it to 128.
  if (entries_.size() * 2 > slots_.size()) {
    // Grow and re-index every entry (the first of equal entries wins).
    slots_.assign(std::max<size_t>(64, slots_.size() * 2), 0);
    const size_t mask = slots_.size() - 1;
    for (uint32_t i = 0; i < entries_.size(); ++i) {
      const PosTexts& e = entries_[i];
      const PosViews views{e[0], e[1], e[2], e[3], e[4], e[5]};
      // During the rebuild, find sees only entries already re-indexed, so later duplicates are
      // skipped.
      if (find(views, hashes_[i])) continue;
      size_t slot = hashes_[i] & mask;
      while (slots_[slot] != 0) slot = (slot + 1) & mask;
      slots_[slot] = i + 1;
    }
  } else if (!indexed) {
    const size_t mask = slots_.size() - 1;
    size_t slot = hash & mask;
    while (slots_[slot] != 0) slot = (slot + 1) & mask;
    slots_[slot] = uint32_t{id} + 1;
  }
  return id;
}

CauseResult<uint16_t> PosTable::get_or_add(const PosViews& texts) {
  // A repeated POS costs one text comparison and no hashing.
  if (last_found_ < entries_.size() && same_texts(entries_[last_found_], texts)) {
    return static_cast<uint16_t>(last_found_);
  }
  const uint64_t hash = hash_of(texts);
  if (auto found = find(texts, hash)) {
    last_found_ = *found;
    return *found;
  }
  if (entries_.size() >= kMaxPos) {
    std::string joined;
    for (size_t i = 0; i < texts.size(); ++i) {
      if (i > 0) joined.push_back(',');
      joined += texts[i];
    }
    return fail_cause(cause::pos_limit_exceeded(joined));
  }
  last_found_ = append(texts, hash);
  return static_cast<uint16_t>(last_found_);
}

void PosTable::push_inherited(const PosTexts& texts) {
  const PosViews views{texts[0], texts[1], texts[2], texts[3], texts[4], texts[5]};
  append(views, hash_of(views));
}

}  // namespace varezuzad::build
