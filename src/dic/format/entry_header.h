// Word entries of the Entries part, as the writer lays them out and the reader decodes them.
//
// The part starts with kFirstEntryOffset reserved zero bytes; entries follow at 8-byte
// aligned offsets, each a whole number of 8-byte units, and a word pointer is an entry's byte
// offset / 8 (so the smallest is 4). An entry is a 32-byte header (EntryField gives the offset
// of each field; integers little-endian), then the lists of u32 — splits C, B, A, the word
// structure (a negative count: the same list as the one before, nothing stored) and the
// synonym group ids — then, when the user-data flag is 1, a counted UTF-16 text, and zero
// padding to the next multiple of 8.
//
// Word ids inside an entry are relative: dictionary bits 0 name the system dictionary, any
// other value this dictionary (the lexicon set makes them absolute).
//
// Thread-safety: constants and pure functions.
#pragma once

#include <cstddef>
#include <cstdint>

namespace varezuzad::dic {

// Byte offset of the first entry; the bytes before it are reserved.
inline constexpr uint32_t kFirstEntryOffset = 32;
// Entry offsets stay below this, so that offset / 8 fits the 28 bits of a word pointer.
inline constexpr uint64_t kEntryOffsetLimit = 0x7ffffff9;
// Entries start at, and fill, multiples of this many bytes.
inline constexpr uint64_t kEntryAlignment = 8;

// The word pointer of the entry at byte `offset`, and back.
constexpr uint32_t word_pointer_at(uint64_t offset) { return static_cast<uint32_t>(offset / kEntryAlignment); }
constexpr uint64_t entry_offset_of(uint32_t word_pointer) { return uint64_t{word_pointer} * kEntryAlignment; }

// Offsets of the fields of an entry's header, and its size.
struct EntryField {
  static constexpr size_t kLeftId = 0;           // i16 connection id on the left
  static constexpr size_t kRightId = 2;          // i16 connection id on the right
  static constexpr size_t kCost = 4;             // i16 word cost (kOpenCost: computed at load)
  static constexpr size_t kPosId = 6;            // u16
  static constexpr size_t kHeadword = 8;         // u32 StringPtr
  static constexpr size_t kReadingForm = 12;     // u32 StringPtr
  static constexpr size_t kNormalizedForm = 16;  // u32 word id (the entry's own when it is its form)
  static constexpr size_t kDictionaryForm = 20;  // u32 word id (likewise)
  static constexpr size_t kIndexFormLength = 24; // u16 UTF-8 bytes of the index form
  static constexpr size_t kCountC = 26;          // u8 elements of splits C
  static constexpr size_t kCountB = 27;          // i8 elements of splits B, negative: same as C
  static constexpr size_t kCountA = 28;          // i8 elements of splits A, negative: same as B
  static constexpr size_t kCountStructure = 29;  // i8 elements of the word structure, negative: same as A
  static constexpr size_t kCountSynonyms = 30;   // u8 synonym group ids
  static constexpr size_t kHasUserData = 31;     // u8 1 when user data follows the lists, else 0
  static constexpr size_t kHeaderSize = 32;      // the lists start here
};

// The count byte that marks a list equal to the one before it (read as a negative i8).
inline constexpr uint8_t kSameAsPreviousList = 0xFF;
// The most elements a list may hold (its count's sign bit stays clear).
inline constexpr size_t kMaxListElements = 127;
// The longest index form, in UTF-8 bytes, whose length the header can hold.
inline constexpr size_t kMaxIndexFormLength = 0x7fff;
// The cost that marks a user-dictionary entry whose cost is computed when it is loaded.
inline constexpr int16_t kOpenCost = -32768;

// The byte size of an entry that stores `list_elements` u32 values and, when `has_user_data`,
// a user-data text of `user_data_units` UTF-16 units.
constexpr uint64_t entry_size_for(uint64_t list_elements, bool has_user_data, uint64_t user_data_units) {
  uint64_t size = EntryField::kHeaderSize + 4 * list_elements;
  if (has_user_data) size += 2 + 2 * user_data_units;
  return (size + kEntryAlignment - 1) & ~(kEntryAlignment - 1);
}

}  // namespace varezuzad::dic
