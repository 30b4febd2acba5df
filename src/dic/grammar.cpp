#include "dic/grammar.h"

#include "dic/read/byte_reader.h"

namespace varezuzad::dic {

Result<ConnectionMatrix> parse_conn_matrix(std::span<const uint8_t> part) {
  ByteReader reader(part);
  VZ_ASSIGN_OR_RETURN(const int16_t left_size, reader.i16());
  VZ_ASSIGN_OR_RETURN(const int16_t right_size, reader.i16());
  const auto invalid = [] {
    return Error::simple(ErrorKind::InvalidDictionaryGrammar).with_context("connection matrix");
  };
  if (left_size < 0 || right_size < 0) return fail(invalid());
  const size_t count = size_t(left_size) * size_t(right_size);
  if (reader.remaining() < count * 2) return fail(invalid());
  return ConnectionMatrix(left_size, right_size, CowArray<int16_t>::from_bytes(part, 4, count));
}

Result<std::vector<PosEntry>> parse_pos_table(std::span<const uint8_t> part) {
  ByteReader reader(part);
  VZ_ASSIGN_OR_RETURN(const int16_t count, reader.i16());
  // A negative count is never written; it marks a corrupt part.
  if (count < 0) return fail(Error::simple(ErrorKind::InvalidDictionaryGrammar));
  std::vector<PosEntry> list;
  // Each entry needs at least 12 bytes; do not reserve for a count the part cannot hold.
  list.reserve(std::min<size_t>(size_t(count), reader.remaining() / 12));
  for (int16_t i = 0; i < count; ++i) {
    PosEntry entry;
    for (std::string& field : entry) {
      VZ_ASSIGN_OR_RETURN(field, reader.utf16_string());
    }
    list.push_back(std::move(entry));
  }
  return list;
}

}  // namespace varezuzad::dic
