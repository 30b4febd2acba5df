/*
 * Implements ByteReader's reads on a shared pattern: check what is left, decode, and only then
 * move the position on. Every fixed-width read goes through fixed<T>, varints go through
 * decode_varint, and strings are built from varint_u32 or u16 plus a bounded byte read. Parse
 * failures become BinaryParseError carrying the name from parse_failure_name; UTF-16 problems use
 * their own error kind.
 */
#include "dic/read/byte_reader.h"

#include <string_view>

#include "util/unicode.h"

namespace varezuzad::dic {

const char* parse_failure_name(ParseFailure failure) {
  switch (failure) {
    case ParseFailure::TruncatedInput: return "TruncatedInput";
    case ParseFailure::InvalidUtf8: return "InvalidUtf8";
    case ParseFailure::InvalidVarInt: return "InvalidVarInt";
  }
  // Reached only for a value outside the named enumerators, such as one made by a cast.
  return "Unknown";
}

Error binary_parse_error(ParseFailure failure) {
  return Error::with_text(ErrorKind::BinaryParseError, parse_failure_name(failure));
}

template <typename T>
Result<T> ByteReader::fixed() {
  // remaining() is 0 once the position is past the end, so a reader built with an oversized
  // position fails here instead of loading outside the span.
  if (remaining() < sizeof(T)) return fail(binary_parse_error(ParseFailure::TruncatedInput));
  const T value = load_le<T>(bytes_.data() + position_);
  position_ += sizeof(T);
  return value;
}

Result<uint8_t> ByteReader::u8() { return fixed<uint8_t>(); }
Result<int8_t> ByteReader::i8() { return fixed<int8_t>(); }
Result<uint16_t> ByteReader::u16() { return fixed<uint16_t>(); }
Result<int16_t> ByteReader::i16() { return fixed<int16_t>(); }
Result<uint32_t> ByteReader::u32() { return fixed<uint32_t>(); }
Result<uint64_t> ByteReader::u64() { return fixed<uint64_t>(); }

Result<uint64_t> ByteReader::varint() {
  // A position beyond the end is refused before the pointer arithmetic; a position equal to the
  // size passes and gives decode_varint an empty range.
  if (position_ > bytes_.size()) return fail(binary_parse_error(ParseFailure::TruncatedInput));
  uint64_t value = 0;
  bool truncated = false;
  const size_t used = decode_varint(bytes_.data() + position_, bytes_.data() + bytes_.size(), value, truncated);
  // A result of 0 means no value was decoded; the flag tells running out of bytes apart from a
  // malformed varint.
  if (used == 0) {
    return fail(binary_parse_error(truncated ? ParseFailure::TruncatedInput : ParseFailure::InvalidVarInt));
  }
  position_ += used;
  return value;
}

Result<uint32_t> ByteReader::varint_u32() {
  VZ_ASSIGN_OR_RETURN(const uint64_t value, varint());
  // A value such as 2^32 decodes as a valid u64 but is refused here as too wide.
  if (value > 0xFFFFFFFFull) return fail(binary_parse_error(ParseFailure::InvalidVarInt));
  return static_cast<uint32_t>(value);
}

Result<std::string> ByteReader::utf8_string() {
  VZ_ASSIGN_OR_RETURN(const uint32_t length, varint_u32());
  // A length longer than the rest of the data fails here as TruncatedInput, before any UTF-8
  // check.
  VZ_ASSIGN_OR_RETURN(const auto raw, bytes(length));
  const std::string_view text(reinterpret_cast<const char*>(raw.data()), raw.size());
  if (!unicode::is_valid_utf8(text)) return fail(binary_parse_error(ParseFailure::InvalidUtf8));
  return std::string(text);
}

Result<std::string> ByteReader::utf16_string() {
  VZ_ASSIGN_OR_RETURN(const uint16_t units, u16());
  // Widening before doubling keeps the largest count, 65535 units or 131070 bytes, exact; a
  // shortfall here is reported as InvalidUtf16InBinary, not TruncatedInput.
  if (remaining() < size_t{units} * 2) return fail(Error::simple(ErrorKind::InvalidUtf16InBinary));
  auto text = decode_utf16le(bytes_.data() + position_, units);
  if (!text) return fail(Error::simple(ErrorKind::InvalidUtf16InBinary));
  // The units are consumed only after they decode, keeping the position at the text when decoding
  // fails.
  position_ += size_t{units} * 2;
  return std::move(*text);
}

Result<std::span<const uint8_t>> ByteReader::bytes(size_t count) {
  if (remaining() < count) return fail(binary_parse_error(ParseFailure::TruncatedInput));
  // The returned span borrows the reader's bytes and stays valid only while they do.
  auto out = bytes_.subspan(position_, count);
  position_ += count;
  return out;
}

Status ByteReader::skip(size_t count) {
  if (remaining() < count) return fail(binary_parse_error(ParseFailure::TruncatedInput));
  position_ += count;
  return {};
}

}  // namespace varezuzad::dic
