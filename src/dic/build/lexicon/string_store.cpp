#include "dic/build/lexicon/string_store.h"

#include <algorithm>
#include <bit>
#include <set>

#include "util/unicode.h"

namespace varezuzad::build {
namespace {

using dic::kMaxShortStringLength;
using dic::kMaxStringLength;
using dic::string_alignment;

int64_t gap_class(uint32_t length) {
  if (length < 21) return length;
  return 20 + static_cast<int64_t>(std::bit_floor(length - 20));
}

uint32_t round_up(uint32_t value, uint32_t alignment) { return (value + alignment - 1) / alignment * alignment; }

}  // namespace

CauseResult<void> StringStore::layout(std::unordered_set<std::string> needed) {
  texts_ = std::move(needed);
  units_.clear();
  slots_.clear();
  slots_.reserve(texts_.size() + 1);
  for (const std::string& text : texts_) slots_.emplace(text, Slot{});
  slots_[std::string_view()] = Slot{true, {}};

  struct Item {
    const std::string* text;
    uint32_t length;
  };
  std::vector<Item> order;
  order.reserve(texts_.size());
  uint32_t longest = 0;
  for (const std::string& text : texts_) {
    const auto length = static_cast<uint32_t>(unicode::utf16_length(text));
    order.push_back({&text, length});
    longest = std::max(longest, length);
  }
  std::sort(order.begin(), order.end(), [](const Item& a, const Item& b) {
    if (a.length != b.length) return a.length > b.length;
    return *a.text < *b.text;
  });
  // A bit per hash value of the needed texts: most sub-texts are not needed, and this
  // answers that without touching the (much larger) slot table.
  constexpr size_t kFilterBits = size_t{1} << 23;
  std::vector<uint64_t> filter(kFilterBits / 64, 0);
  const std::hash<std::string_view> hash;
  for (const std::string& text : texts_) {
    const size_t bit = hash(text) & (kFilterBits - 1);
    filter[bit / 64] |= uint64_t{1} << (bit % 64);
  }
  // Lengths that some needed text has: sub-texts of other lengths cannot be needed.
  std::vector<bool> needed_length(static_cast<size_t>(longest) + 1, false);
  for (const Item& item : order) needed_length[item.length] = true;

  std::set<std::pair<uint32_t, uint32_t>> gaps;  // (length, start)
  int64_t largest_class = -1;
  uint32_t end = 0;
  std::vector<uint32_t> byte_at;   // byte offset of each character boundary
  std::vector<uint32_t> unit_at;   // UTF-16 offset of each character boundary
  std::u16string text_units;

  for (const Item& item : order) {
    const std::string& text = *item.text;
    Slot& slot = slots_.find(text)->second;
    if (slot.placed) continue;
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

    text_units = unicode::utf8_to_utf16(text);
    if (units_.size() < static_cast<size_t>(start) + length) units_.resize(static_cast<size_t>(start) + length, 0);
    std::copy(text_units.begin(), text_units.end(), units_.begin() + start);
    slot = Slot{true, {length, start}};

    // Needed texts inside this one share its units when their pointer can address them.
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
    for (size_t i = 0; i + 1 < boundaries; ++i) {
      for (size_t j = i + 1; j < boundaries; ++j) {
        const uint32_t sub_length = unit_at[j] - unit_at[i];
        if (sub_length >= length || sub_length > longest) break;
        if (!needed_length[sub_length]) continue;
        const std::string_view sub = std::string_view(text).substr(byte_at[i], byte_at[j] - byte_at[i]);
        const size_t bit = hash(sub) & (kFilterBits - 1);
        if ((filter[bit / 64] & (uint64_t{1} << (bit % 64))) == 0) continue;
        auto found = slots_.find(sub);
        if (found == slots_.end() || found->second.placed) continue;
        const uint32_t offset = start + unit_at[i];
        if (sub_length <= kMaxShortStringLength || offset % string_alignment(sub_length) == 0) {
          found->second = Slot{true, {sub_length, offset}};
        }
      }
    }
  }
  return {};
}

const dic::StringPtr* StringStore::placement(std::string_view text) const {
  auto found = slots_.find(text);
  return found == slots_.end() || !found->second.placed ? nullptr : &found->second.placement;
}

}  // namespace varezuzad::build
