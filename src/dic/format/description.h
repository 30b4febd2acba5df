// The container of a dictionary file: its header (`Description`), the table of named parts
// and where the parts lie, read by the loader and written by the builder from this one
// definition.
//
// File: the header, zero-padded to kHeaderAreaSize bytes, then the parts, each starting at a
// multiple of kPartAlignment (the reader finds them by name and relies on the alignment only
// for speed). Header: 16 magic bytes "VelkariBinaryDic", u64 format version (1), u64 compile
// time, u64 unset-cost flag, the strings description, signature and reference (varint byte
// length + UTF-8), varint u32 counts of indexed and of total entries, then a varint part count
// and per part: name (string), offset (varint), size (varint). Files of the older header-less
// format are recognised by their first 8 bytes and refused.
//
// Thread-safety: plain values; parsing and encoding touch only their arguments.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.h"

namespace varezuzad::dic {

// Nested kinds of ErrorKind::InvalidDescription.
enum class InvalidDescriptionKind {
  CannotParse,               // "Unable to parse"
  InvalidMagicBytes,         // "Invalid magic bytes"
  V0Version,                 // "V0 version": a file of the older header-less format
  InvalidVersion,            // "Invalid header version {v}"
  DictionaryPartNotFound,    // "Dictionary part not found: {name}"
  DictionaryPartOutOfRange,  // "Dictionary part out of range: {start}..{end}"
};

// Nested kinds of ErrorKind::InvalidHeader.
enum class InvalidHeaderKind {
  InvalidVersion,            // "Invalid header version"
  InvalidSystemDictVersion,  // "Invalid system dictionary version": a user dictionary loaded as system
  InvalidUserDictVersion,    // "Invalid user dictionary version": a system dictionary loaded as user
  CannotParse,               // "Unable to parse"
};

// Error factories building the exact display texts.
Error invalid_description(InvalidDescriptionKind kind);
Error invalid_description_version(uint64_t version);
Error dictionary_part_not_found(std::string_view name);
Error dictionary_part_out_of_range(uint64_t start, uint64_t end);
Error invalid_header(InvalidHeaderKind kind);

// The named parts of a dictionary file.
enum class DictPart {
  ConnMatrix = 0,        // connection matrix; system dictionaries only
  Pos = 1,               // parts of speech
  TrieIndex = 2,         // double-array trie over index forms
  WordPointers = 3,      // word-id table
  Entries = 4,           // word entries
  Strings = 5,           // UTF-16 string array
  ReferenceIdTable = 6,  // optional: word pointer -> reference id
};

// The name stored in the part table: "ConnMatrix", "POS", "TrieIndex", "WordPointers",
// "Entries", "Strings" or "ReferenceIdTable".
std::string_view dict_part_name(DictPart part);

struct PartRecord {
  std::string name;
  uint64_t offset = 0;
  uint64_t size = 0;
};

inline constexpr std::string_view kMagic = "VelkariBinaryDic";  // 16 bytes, no terminator in the file
inline constexpr uint64_t kFormatVersion = 1;
// First 8 bytes (little-endian u64) of files in the older header-less format.
inline constexpr uint64_t kLegacyVersions[] = {0x7366d3f18bd111e7, 0xce9f011a92394434, 0xa50f31188bd211e7,
                                               0x9fdeb5a90168d868, 0xca9811756ff64fb0};
// The header is written into the first kHeaderAreaSize bytes; the parts start at multiples of
// kPartAlignment.
inline constexpr size_t kHeaderAreaSize = 4096;
inline constexpr size_t kPartAlignment = 4096;

struct Description {
  std::string description;
  std::string signature;  // identifies a system dictionary; empty in user dictionaries
  std::string reference;  // empty in a system dictionary; the system signature in a user one
  std::vector<PartRecord> parts;
  std::chrono::sys_seconds compile_time{};
  uint64_t unset_cost_flag = 0;
  uint32_t num_total_entries = 0;
  uint32_t num_indexed_entries = 0;

  // The first record named `name` (byte for byte), or nullptr.
  const PartRecord* find_record(std::string_view name) const;
};

// Reads the header at the start of `bytes`.
Result<Description> parse_description(std::span<const uint8_t> bytes);
// The header bytes of `description`, the inverse of parse_description. Its texts must be shorter
// than 2^32 bytes and its compile time not before the epoch; the result may exceed
// kHeaderAreaSize, which the writer checks.
std::string encode_description(const Description& description);

// The bytes [offset, offset + size) of the first part named after `part`, checked against
// `file_length`. Errors: DictionaryPartNotFound, DictionaryPartOutOfRange.
Result<std::pair<uint64_t, uint64_t>> find_part(const Description& description, DictPart part, uint64_t file_length);
// The same, returning the slice of `file` itself.
Result<std::span<const uint8_t>> find_part(const Description& description, DictPart part,
                                           std::span<const uint8_t> file);

}  // namespace varezuzad::dic
