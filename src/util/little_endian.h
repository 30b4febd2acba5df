// Little-endian fixed-width integers: read from and written to bytes at any alignment, or
// appended to a byte string. Every integer of the dictionary format is stored this way; the
// readers, the copy-on-write arrays and the writers all go through these functions.
//
// Thread-safety: pure functions.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

namespace varezuzad {

// The T stored little-endian at `bytes` (sizeof(T) bytes, any alignment).
template <typename T>
inline T load_le(const uint8_t* bytes) {
  static_assert(std::is_integral_v<T>, "little-endian integers only");
  using U = std::make_unsigned_t<T>;
  U value = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&value, bytes, sizeof value);
  } else {
    for (size_t b = 0; b < sizeof(T); ++b) value |= static_cast<U>(static_cast<U>(bytes[b]) << (8 * b));
  }
  return static_cast<T>(value);
}

// Writes `value` as sizeof(T) little-endian bytes at `bytes`. T is always spelled out
// (store_le<uint16_t>), here and in append_le, so that the width on disk is visible where a
// field is written.
template <typename T>
inline void store_le(uint8_t* bytes, std::type_identity_t<T> value) {
  static_assert(std::is_integral_v<T>, "little-endian integers only");
  using U = std::make_unsigned_t<T>;
  const U bits = static_cast<U>(value);
  for (size_t b = 0; b < sizeof(T); ++b) bytes[b] = static_cast<uint8_t>((bits >> (8 * b)) & 0xff);
}

// Appends `value` as sizeof(T) little-endian bytes.
template <typename T>
inline void append_le(std::string& out, std::type_identity_t<T> value) {
  uint8_t bytes[sizeof(T)];
  store_le<T>(bytes, value);
  out.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

}  // namespace varezuzad
