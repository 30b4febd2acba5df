/*
 * Reads and writes the dictionary header and resolves named parts to byte ranges.
 * parse_description first checks for a legacy leading u64, then the magic bytes, then the format
 * version. It then reads the fields in the order encode_description writes them, ending with the
 * part table. find_part looks a part up by its stored name and checks its extent against the file
 * length. Small factories build the errors, each with a nested kind and a display text.
 */
#include "dic/format/description.h"

#include <algorithm>

#include "dic/format/codec.h"
#include "dic/read/byte_reader.h"

namespace varezuzad::dic {
namespace {

// Gives fixed display text per kind; the trailing return covers integer values outside the
// enumerators, which a cast can produce.
const char* description_text(InvalidDescriptionKind kind) {
  switch (kind) {
    case InvalidDescriptionKind::CannotParse: return "Unable to parse";
    case InvalidDescriptionKind::InvalidMagicBytes: return "Invalid magic bytes";
    case InvalidDescriptionKind::V0Version: return "V0 version";
    case InvalidDescriptionKind::InvalidVersion: return "Invalid header version";
    case InvalidDescriptionKind::DictionaryPartNotFound: return "Dictionary part not found";
    case InvalidDescriptionKind::DictionaryPartOutOfRange: return "Dictionary part out of range";
  }
  return "Unable to parse";
}

// Nests the kind's integer value under InvalidDescription, so callers can match on the kind while
// the text carries any detail.
Error nested_description(InvalidDescriptionKind kind, std::string text) {
  return Error::nested(ErrorKind::InvalidDescription, static_cast<int>(kind), std::move(text));
}

}  // namespace

Error invalid_description(InvalidDescriptionKind kind) { return nested_description(kind, description_text(kind)); }

// The message carries the version found, e.g. 2 gives "Invalid header version 2".
Error invalid_description_version(uint64_t version) {
  return nested_description(InvalidDescriptionKind::InvalidVersion, "Invalid header version " + std::to_string(version));
}

Error dictionary_part_not_found(std::string_view name) {
  return nested_description(InvalidDescriptionKind::DictionaryPartNotFound,
                            "Dictionary part not found: " + std::string(name));
}

Error dictionary_part_out_of_range(uint64_t start, uint64_t end) {
  return nested_description(InvalidDescriptionKind::DictionaryPartOutOfRange,
                            "Dictionary part out of range: " + std::to_string(start) + ".." + std::to_string(end));
}

// Unlike the description errors, these texts are fixed and carry no value; a kind outside the
// enumerators keeps the default text.
Error invalid_header(InvalidHeaderKind kind) {
  const char* text = "Unable to parse";
  switch (kind) {
    case InvalidHeaderKind::InvalidVersion: text = "Invalid header version"; break;
    case InvalidHeaderKind::InvalidSystemDictVersion: text = "Invalid system dictionary version"; break;
    case InvalidHeaderKind::InvalidUserDictVersion: text = "Invalid user dictionary version"; break;
    case InvalidHeaderKind::CannotParse: text = "Unable to parse"; break;
  }
  return Error::nested(ErrorKind::InvalidHeader, static_cast<int>(kind), text);
}

// These names must match the stored names byte for byte, since find_record compares them exactly;
// a value outside the enumerators yields an empty name.
std::string_view dict_part_name(DictPart part) {
  switch (part) {
    case DictPart::ConnMatrix: return "ConnMatrix";
    case DictPart::Pos: return "POS";
    case DictPart::TrieIndex: return "TrieIndex";
    case DictPart::WordPointers: return "WordPointers";
    case DictPart::Entries: return "Entries";
    case DictPart::Strings: return "Strings";
    case DictPart::ReferenceIdTable: return "ReferenceIdTable";
  }
  return "";
}

// Linear scan in table order, so when names repeat the earlier record wins.
const PartRecord* Description::find_record(std::string_view name) const {
  for (const PartRecord& record : parts) {
    if (record.name == name) return &record;
  }
  return nullptr;
}

Result<Description> parse_description(std::span<const uint8_t> bytes) {
  // The legacy check needs eight bytes, so shorter input is refused as truncated before any header
  // can be recognised.
  if (bytes.size() < 8) return fail(binary_parse_error(ParseFailure::TruncatedInput));
  const uint64_t first = load_le<uint64_t>(bytes.data());
  // Legacy files are refused before the magic check, so they get V0Version instead of
  // InvalidMagicBytes.
  if (std::ranges::find(kLegacyVersions, first) != std::end(kLegacyVersions)) {
    return fail(invalid_description(InvalidDescriptionKind::V0Version));
  }
  // With a 16-byte magic, input of 8 to 15 bytes passes the first size test and is refused here.
  if (bytes.size() < kMagic.size()) return fail(binary_parse_error(ParseFailure::TruncatedInput));
  if (std::string_view(reinterpret_cast<const char*>(bytes.data()), kMagic.size()) != kMagic) {
    return fail(invalid_description(InvalidDescriptionKind::InvalidMagicBytes));
  }

  ByteReader reader(bytes, kMagic.size());
  VZ_ASSIGN_OR_RETURN(const uint64_t version, reader.u64());
  // Only kFormatVersion is accepted; any other value, older or newer, is refused with that number
  // in the message.
  if (version != kFormatVersion) return fail(invalid_description_version(version));

  Description d;
  VZ_ASSIGN_OR_RETURN(const uint64_t compile_time, reader.u64());
  // The stored u64 is taken as signed seconds since the epoch, the same count encode_description
  // writes.
  d.compile_time = std::chrono::sys_seconds(std::chrono::seconds(static_cast<int64_t>(compile_time)));
  VZ_ASSIGN_OR_RETURN(d.unset_cost_flag, reader.u64());
  VZ_ASSIGN_OR_RETURN(d.description, reader.utf8_string());
  VZ_ASSIGN_OR_RETURN(d.signature, reader.utf8_string());
  VZ_ASSIGN_OR_RETURN(d.reference, reader.utf8_string());
  VZ_ASSIGN_OR_RETURN(d.num_indexed_entries, reader.varint_u32());
  VZ_ASSIGN_OR_RETURN(d.num_total_entries, reader.varint_u32());
  VZ_ASSIGN_OR_RETURN(const uint64_t part_count, reader.varint());
  // Every record takes at least three bytes; a count beyond that is truncated data, caught
  // before reserving memory for it.
  if (part_count > reader.remaining() / 3) return fail(binary_parse_error(ParseFailure::TruncatedInput));
  // Reserving only after the bound keeps a corrupt count from allocating; e.g. 30 bytes left allow
  // at most 10 records.
  d.parts.reserve(part_count);
  // Each record is read as name, offset, size; the extents are not checked here but in find_part.
  for (uint64_t i = 0; i < part_count; ++i) {
    PartRecord record;
    VZ_ASSIGN_OR_RETURN(record.name, reader.utf8_string());
    VZ_ASSIGN_OR_RETURN(record.offset, reader.varint());
    VZ_ASSIGN_OR_RETURN(record.size, reader.varint());
    d.parts.push_back(std::move(record));
  }
  return d;
}

std::string encode_description(const Description& d) {
  // The field order must stay in step with parse_description, which reads the same sequence; the
  // result is not padded to kHeaderAreaSize.
  std::string out(kMagic);
  append_le<uint64_t>(out, kFormatVersion);
  append_le<uint64_t>(out, static_cast<uint64_t>(d.compile_time.time_since_epoch().count()));
  append_le<uint64_t>(out, d.unset_cost_flag);
  append_utf8_string(out, d.description);
  append_utf8_string(out, d.signature);
  append_utf8_string(out, d.reference);
  append_varint(out, d.num_indexed_entries);
  append_varint(out, d.num_total_entries);
  append_varint(out, d.parts.size());
  for (const PartRecord& record : d.parts) {
    append_utf8_string(out, record.name);
    append_varint(out, record.offset);
    append_varint(out, record.size);
  }
  return out;
}

Result<std::pair<uint64_t, uint64_t>> find_part(const Description& description, DictPart part, uint64_t file_length) {
  const std::string_view name = dict_part_name(part);
  const PartRecord* record = description.find_record(name);
  if (record == nullptr) return fail(dictionary_part_not_found(name));
  // offset + size may wrap around 64 bits in a corrupt header; such a part is out of range.
  uint64_t end = 0;
  // E.g. offset 4096 and size 100 give end 4196, accepted for a file of 4196 bytes or more, since
  // an end equal to the file length is in range.
  if (__builtin_add_overflow(record->offset, record->size, &end) || end > file_length) {
    const uint64_t shown_end = record->offset + record->size;  // wrapping, for the message only
    return fail(dictionary_part_out_of_range(record->offset, shown_end));
  }
  // The pair is the half-open range [offset, end).
  return std::pair{record->offset, end};
}

Result<std::span<const uint8_t>> find_part(const Description& description, DictPart part,
                                           std::span<const uint8_t> file) {
  VZ_ASSIGN_OR_RETURN(const auto range, find_part(description, part, file.size()));
  // The range was checked against file.size(), so the slice stays inside the file; subspan takes a
  // count, hence end minus start.
  return file.subspan(range.first, range.second - range.first);
}

}  // namespace varezuzad::dic
