/*
 * Compares and decodes strings named by a StringPtr inside the Strings part. Unit offsets and
 * lengths are turned into byte positions and checked against the span before any data is read.
 */
#include "dic/format/string_ptr.h"

#include "dic/format/codec.h"

namespace varezuzad::dic {

bool string_equals(std::span<const uint8_t> strings, StringPtr ptr, std::u16string_view text) {
  if (ptr.length != text.size()) return false;
  // Offsets and lengths count 2-byte units, widened to 64 bits so that doubling them cannot
  // overflow.
  const uint64_t begin = uint64_t{ptr.offset} * 2;
  if (begin + uint64_t{ptr.length} * 2 > strings.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (load_le<uint16_t>(strings.data() + begin + 2 * i) != text[i]) return false;
  }
  return true;
}

Result<std::string> read_string(std::span<const uint8_t> strings, StringPtr ptr) {
  const uint64_t begin = uint64_t{ptr.offset} * 2;
  const uint64_t end = begin + uint64_t{ptr.length} * 2;
  if (end > strings.size()) return fail(Error::simple(ErrorKind::InvalidUtf16InBinary));
  auto text = decode_utf16le(strings.data() + begin, ptr.length);
  if (!text) return fail(Error::simple(ErrorKind::InvalidUtf16InBinary));
  return std::move(*text);
}

}  // namespace varezuzad::dic
