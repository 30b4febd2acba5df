// Strict decimal parsing for builder inputs: an optional sign, then ASCII digits, nothing
// else (no spaces), within the target range.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace varezuzad::build {

// Optional "+" or "-", then one or more ASCII digits, value in -32768..32767.
inline std::optional<int16_t> parse_i16(std::string_view text) {
  size_t pos = 0;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  if (pos == text.size()) return std::nullopt;
  int32_t value = 0;
  for (; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > 32768) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > 32767) return std::nullopt;
  return static_cast<int16_t>(value);
}

// Optional "+", then one or more ASCII digits, value below 2^32.
inline std::optional<uint32_t> parse_u32(std::string_view text) {
  size_t pos = 0;
  if (pos < text.size() && text[pos] == '+') ++pos;
  if (pos == text.size()) return std::nullopt;
  uint64_t value = 0;
  for (; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    if (value > 0xffffffffULL) return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

}  // namespace varezuzad::build
