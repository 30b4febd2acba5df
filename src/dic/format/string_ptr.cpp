#include "dic/format/string_ptr.h"

#include "dic/format/codec.h"

namespace varezuzad::dic {

Result<std::string> read_string(std::span<const uint8_t> strings, StringPtr ptr) {
  const uint64_t begin = uint64_t{ptr.offset} * 2;
  const uint64_t end = begin + uint64_t{ptr.length} * 2;
  if (end > strings.size()) return fail(Error::simple(ErrorKind::InvalidUtf16InBinary));
  auto text = decode_utf16le(strings.data() + begin, ptr.length);
  if (!text) return fail(Error::simple(ErrorKind::InvalidUtf16InBinary));
  return std::move(*text);
}

}  // namespace varezuzad::dic
