// ByteReader: a bounds-checked cursor over the binary encodings of dictionary files (the codec
// of dic/format/codec.h): little-endian fixed-width integers, varints, header strings (a
// varint byte length, then that many bytes of UTF-8) and counted UTF-16 texts.
//
// Failures are core errors: `BinaryParseError` whose text names the failure ("TruncatedInput",
// "InvalidUtf8", "InvalidVarInt"), and `InvalidUtf16InBinary` for UTF-16 units that run past
// the data or hold an unpaired surrogate. A failed read leaves the position unspecified.
//
// Thread-safety: a reader is a small value owned by one caller; the bytes are only read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "dic/format/codec.h"
#include "util/error.h"

namespace varezuzad::dic {

enum class ParseFailure {
  TruncatedInput,  // a field runs past the end of the data
  InvalidUtf8,     // a header string is not valid UTF-8
  InvalidVarInt,   // a varint longer than 10 bytes or too large for its declared width
};

// "TruncatedInput", "InvalidUtf8" or "InvalidVarInt".
const char* parse_failure_name(ParseFailure failure);
// BinaryParseError carrying the rendering of `failure`.
Error binary_parse_error(ParseFailure failure);

class ByteReader {
 public:
  explicit ByteReader(std::span<const uint8_t> bytes, size_t position = 0)
      : bytes_(bytes), position_(position) {}

  size_t position() const { return position_; }
  size_t remaining() const { return position_ < bytes_.size() ? bytes_.size() - position_ : 0; }

  Result<uint8_t> u8();
  Result<int8_t> i8();
  Result<uint16_t> u16();
  Result<int16_t> i16();
  Result<uint32_t> u32();
  Result<uint64_t> u64();
  Result<uint64_t> varint();
  Result<uint32_t> varint_u32();
  // Varint byte length (below 2^32), then that many bytes of valid UTF-8.
  Result<std::string> utf8_string();
  // u16 unit count (a missing count is a parse error), then the UTF-16LE units (units past the
  // end or an unpaired surrogate: InvalidUtf16InBinary).
  Result<std::string> utf16_string();
  // Raw bytes of the next `count` bytes, borrowed.
  Result<std::span<const uint8_t>> bytes(size_t count);
  Status skip(size_t count);

 private:
  template <typename T>
  Result<T> fixed();

  std::span<const uint8_t> bytes_;
  size_t position_;
};

}  // namespace varezuzad::dic
