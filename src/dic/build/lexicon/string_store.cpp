#include "dic/build/lexicon/string_store.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <set>
#include <span>
#include <string_view>

#include "dic/build/prefix_key.h"
#include "util/unicode.h"

namespace varezuzad::build {
namespace {

using dic::kMaxShortStringLength;
using dic::kMaxStringLength;
using dic::string_alignment;

constexpr uint64_t kFnvBasis = 0xcbf29ce484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001b3ull;

uint64_t fnv_extend(uint64_t hash, std::string_view bytes) {
  for (char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * kFnvPrime;
  return hash;
}

uint64_t mix(uint64_t hash) {
  hash ^= hash >> 31;
  hash *= 0xbf58476d1ce4e5b9ull;
  return hash ^ (hash >> 29);
}

// The needed texts that are not placed yet, by hash: a counting Bloom filter (two 4-bit
// counters in one 64-bit word) in front of an open-addressing table of slots, each holding a
// text's 64-bit key, its bytes' address and its id, so that a probe and the comparison read
// one slot and the text itself. Most substrings of a text are either not needed or needed
// texts placed long ago (the same short readings recur in thousands of texts); placing a text
// takes it out of the filter, so the filter, small enough for the cache, answers almost every
// query alone.
class UnplacedTexts {
 public:
  // `keys[i]` is the key of `texts[i]`, whose id is `ids[i]`.
  UnplacedTexts(std::span<const std::string_view> texts, std::span<const TextId> ids, std::span<const uint64_t> keys) {
    size_t slots = 1024;
    while (slots < ids.size() * 2) slots *= 2;
    slots_.assign(slots, Slot{});
    size_t words = 1024;
    while (words < ids.size() / 2) words *= 2;  // 32 counters per text
    counters_.assign(words, 0);
    constexpr size_t kAhead = 16;  // the slots land all over the table: fetch them early
    for (size_t i = 0; i < ids.size(); ++i) {
      if (i + kAhead < keys.size()) {
        prefetch_slot(keys[i + kAhead]);
        prefetch_filter(keys[i + kAhead]);
      }
      const uint64_t key = keys[i];
      count(key, +1);
      size_t slot = home_slot(key);
      while (slots_[slot].key != 0) slot = (slot + 1) & (slots_.size() - 1);
      slots_[slot] = {key, texts[i].data(), static_cast<uint32_t>(texts[i].size()), ids[i]};
    }
  }

  // FNV's low bits are weak: spread them; 0 marks a free slot.
  static uint64_t key_of(uint64_t hash) { return mix(hash) | 1; }

  // Lookups are memory bound: a caller with many keys at hand prefetches first.
  void prefetch_filter(uint64_t key) const { __builtin_prefetch(&counters_[key & (counters_.size() - 1)]); }
  void prefetch_slot(uint64_t key) const { __builtin_prefetch(&slots_[home_slot(key)]); }

  // False when no unplaced text has this key (no false negatives).
  bool may_hold(uint64_t key) const {
    const uint64_t word = counters_[key & (counters_.size() - 1)];
    const auto [a, b] = counter_shifts(key);
    return ((word >> a) & 15) != 0 && ((word >> b) & 15) != 0;
  }

  // The needed text `text`, with key `key`, when it is not placed yet: it is then taken out,
  // as placed.
  std::optional<TextId> take(std::string_view text, uint64_t key) {
    if (!may_hold(key)) return std::nullopt;
    for (size_t slot = home_slot(key);; slot = (slot + 1) & (slots_.size() - 1)) {
      Slot& found = slots_[slot];
      if (found.key == 0) return std::nullopt;
      if (found.key != key || (found.id & kTakenBit) != 0 || std::string_view(found.data, found.size) != text) {
        continue;
      }
      found.id |= kTakenBit;
      count(key, -1);
      return found.id & ~kTakenBit;
    }
  }

 private:
  static constexpr uint32_t kTakenBit = 0x80000000u;

  struct Slot {
    uint64_t key = 0;  // 0: free
    const char* data = nullptr;
    uint32_t size = 0;
    uint32_t id = 0;  // with kTakenBit once placed
  };

  size_t home_slot(uint64_t key) const { return (key >> 32) & (slots_.size() - 1); }
  // The bit offsets of a key's two counters in its word.
  static std::pair<unsigned, unsigned> counter_shifts(uint64_t key) {
    return {static_cast<unsigned>((key >> 20) & 15) * 4, static_cast<unsigned>((key >> 24) & 15) * 4};
  }

  // Counters saturate at 15 and then stay, so the filter never forgets a text still unplaced.
  void count(uint64_t key, int delta) {
    uint64_t& word = counters_[key & (counters_.size() - 1)];
    const auto [a, b] = counter_shifts(key);
    for (unsigned shift : {a, b}) {
      const uint64_t counter = (word >> shift) & 15;
      if (counter == 15) continue;
      word = (word & ~(uint64_t{15} << shift)) | ((counter + static_cast<uint64_t>(delta)) << shift);
    }
  }

  std::vector<Slot> slots_;
  std::vector<uint64_t> counters_;
};

int64_t gap_class(uint32_t length) {
  if (length < 21) return length;
  return 20 + static_cast<int64_t>(std::bit_floor(length - 20));
}

uint32_t round_up(uint32_t value, uint32_t alignment) { return (value + alignment - 1) / alignment * alignment; }

// Writes the UTF-16 units of valid UTF-8 `text` at `out`.
void put_utf16(std::string_view text, char16_t* out) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t width = unicode::utf8_sequence_length(p[pos]);
    const char32_t cp = unicode::decode_utf8_unchecked(p + pos, width);
    pos += width;
    if (cp >= 0x10000) {
      *out++ = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      *out++ = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      *out++ = static_cast<char16_t>(cp);
    }
  }
}

}  // namespace

CauseResult<void> StringStore::layout(const TextPool& texts, const std::vector<TextId>& needed) {
  placements_.assign(texts.size(), {});
  placed_.assign(texts.size(), 0);
  units_.clear();
  placed_[TextPool::kEmpty] = 1;  // offset 0, length 0

  // Longest first; equal lengths by their bytes, so a text comes before those it begins. The
  // texts lie in the pool in reading order, which this order visits at random: an item keeps
  // the view and the key, read once here in pool order, and the loop below fetches the bytes
  // of the texts a few items ahead.
  struct Item {
    std::string_view text;
    uint64_t prefix;
    uint64_t key;
    TextId id;
    uint32_t length;
  };
  std::vector<Item> order;
  order.reserve(needed.size());
  uint32_t longest = 0;
  for (TextId id : needed) {
    const std::string_view text = texts[id];
    const auto length = static_cast<uint32_t>(unicode::utf16_length(text));
    order.push_back({text, prefix_key(text), UnplacedTexts::key_of(fnv_extend(kFnvBasis, text)), id, length});
    longest = std::max(longest, length);
  }
  std::sort(order.begin(), order.end(), [](const Item& a, const Item& b) {
    if (a.length != b.length) return a.length > b.length;
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    return a.text < b.text;
  });
  UnplacedTexts unplaced = [&] {
    std::vector<std::string_view> views(order.size());
    std::vector<TextId> ids(order.size());
    std::vector<uint64_t> keys(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
      views[i] = order[i].text;
      ids[i] = order[i].id;
      keys[i] = order[i].key;
    }
    return UnplacedTexts(views, ids, keys);
  }();
  // Lengths that some needed text has: sub-texts of other lengths cannot be needed.
  std::vector<bool> needed_length(static_cast<size_t>(longest) + 1, false);
  for (const Item& item : order) needed_length[item.length] = true;

  std::set<std::pair<uint32_t, uint32_t>> gaps;  // (length, start)
  int64_t largest_class = -1;
  uint32_t end = 0;
  std::vector<uint32_t> byte_at;  // byte offset of each character boundary
  std::vector<uint32_t> unit_at;  // UTF-16 offset of each character boundary
  struct Candidate {
    uint64_t key;
    uint32_t byte;  // where the sub-text starts in the text, and its bytes
    uint32_t bytes;
    uint32_t offset;  // in units, in the Strings part
    uint32_t length;  // in units
  };
  std::vector<Candidate> candidates;

  constexpr size_t kAhead = 8;
  for (size_t n = 0; n < order.size(); ++n) {
    if (n + kAhead < order.size()) {
      __builtin_prefetch(order[n + kAhead].text.data());
      __builtin_prefetch(&placed_[order[n + kAhead].id]);
    }
    const Item& item = order[n];
    if (placed_[item.id]) continue;
    const std::string_view text = item.text;
    const uint32_t length = item.length;
    const uint32_t alignment = string_alignment(length);

    bool placed = false;
    uint32_t start = 0;
    if (largest_class >= static_cast<int64_t>(length)) {
      auto it = gaps.lower_bound({length, 0});
      for (; it != gaps.end(); ++it) {
        const uint32_t candidate = round_up(it->second, alignment);
        if (static_cast<uint64_t>(candidate) + length <= static_cast<uint64_t>(it->second) + it->first) break;
      }
      if (it != gaps.end()) {
        const auto [gap_length, gap_start] = *it;
        gaps.erase(it);
        start = round_up(gap_start, alignment);
        if (start > gap_start) gaps.emplace(start - gap_start, gap_start);
        const uint32_t after = gap_start + gap_length - (start + length);
        if (after > 0) gaps.emplace(after, start + length);
        largest_class = gaps.empty() ? -1 : gap_class(gaps.rbegin()->first);
        placed = true;
      } else {
        largest_class = largest_class >= 2 ? largest_class - 1 : 0;
      }
    }
    if (!placed) {
      start = round_up(end, alignment);
      if (start > end) {
        gaps.emplace(start - end, end);
        largest_class = std::max(largest_class, gap_class(start - end));
      }
      end = start + length;
    }
    if (length > kMaxStringLength) {
      return fail_cause(cause::invalid_string_pointer(length, start, dic::string_alignment_bits(length)));
    }

    if (units_.size() < static_cast<size_t>(start) + length) units_.resize(static_cast<size_t>(start) + length, 0);
    put_utf16(text, units_.data() + start);
    placements_[item.id] = {length, start};
    placed_[item.id] = 1;
    (void)unplaced.take(text, item.key);

    // Needed texts inside this one share its units when their pointer can address them. The
    // candidates are taken in order (by start, then end); their keys are computed first so
    // that the memory they touch is fetched ahead.
    byte_at.clear();
    unit_at.clear();
    uint32_t units = 0;
    for (size_t pos = 0; pos < text.size();) {
      byte_at.push_back(static_cast<uint32_t>(pos));
      unit_at.push_back(units);
      const size_t width = unicode::utf8_sequence_length(static_cast<unsigned char>(text[pos]));
      units += width == 4 ? 2 : 1;
      pos += width == 0 ? 1 : width;
    }
    byte_at.push_back(static_cast<uint32_t>(text.size()));
    unit_at.push_back(units);
    const size_t boundaries = byte_at.size();
    candidates.clear();
    for (size_t i = 0; i + 1 < boundaries; ++i) {
      uint64_t hash = kFnvBasis;
      for (size_t j = i + 1; j < boundaries; ++j) {
        const uint32_t sub_length = unit_at[j] - unit_at[i];
        if (sub_length >= length || sub_length > longest) break;
        hash = fnv_extend(hash, text.substr(byte_at[j - 1], byte_at[j] - byte_at[j - 1]));
        if (!needed_length[sub_length]) continue;
        const uint32_t offset = start + unit_at[i];
        // A long text at an offset its pointer cannot encode is left to be placed on its own.
        if (sub_length > kMaxShortStringLength && offset % string_alignment(sub_length) != 0) continue;
        const uint64_t key = UnplacedTexts::key_of(hash);
        unplaced.prefetch_filter(key);
        candidates.push_back({key, byte_at[i], byte_at[j] - byte_at[i], offset, sub_length});
      }
    }
    size_t kept = 0;
    for (const Candidate& candidate : candidates) {
      if (!unplaced.may_hold(candidate.key)) continue;
      unplaced.prefetch_slot(candidate.key);
      candidates[kept++] = candidate;
    }
    for (size_t c = 0; c < kept; ++c) {
      const Candidate& candidate = candidates[c];
      const std::optional<TextId> found = unplaced.take(text.substr(candidate.byte, candidate.bytes), candidate.key);
      if (!found) continue;
      placements_[*found] = {candidate.length, candidate.offset};
      placed_[*found] = 1;
    }
  }
  return {};
}

}  // namespace varezuzad::build
