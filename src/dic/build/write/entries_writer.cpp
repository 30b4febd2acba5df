/*
 * Encodes every resolved entry into the Entries part: after the reserved bytes, entries follow in
 * file order, each as its header fields, two string pointers taken from the string layout, count
 * bytes, list elements, synonym groups and optional UTF-16 user data. Each entry is then
 * zero-padded to the size entry_size gives it. Errors carry the entry's position, and writing
 * stops at the first one.
 */
#include "dic/build/build_error.h"
#include "dic/build/write/part_writers.h"
#include "dic/format/codec.h"
#include "dic/format/entry_header.h"
#include "util/unicode.h"

namespace varezuzad::build {
namespace {

// Appends the packed pointer of a laid-out text.
Status append_string_ptr(const StringStore& strings, const EntryView& entry, TextId text, size_t position,
                         std::string& out) {
  // A null placement means this text was never laid out in the string store.
  const dic::StringPtr* placement = strings.placement(text);
  if (placement == nullptr) {
    return fail(cause::invalid_builder_state("string pointer missing for " + std::string(entry.lexicon.text(text)))
                    .at("<write entries>", position));
  }
  // encode yields nothing when the length and offset cannot be packed at the text's alignment.
  const std::optional<uint32_t> pointer = placement->encode();
  if (!pointer) {
    return fail(cause::invalid_string_pointer(placement->length, placement->offset,
                                              dic::string_alignment_bits(placement->length))
                    .at("<string store>", 0));
  }
  append_le<uint32_t>(out, *pointer);
  return {};
}

// Appends the encoding of one entry, zero-padded to its size. `position` is the entry's index.
Status write_entry(const EntryView& entry, const StringStore& strings, size_t position, std::string& out) {
  auto located = [position](const BuildCause& cause) { return fail(cause.at("<write entries>", position)); };
  const RawEntry& raw = entry.raw;
  const ResolvedEntry& resolved = entry.resolved;
  const LexiconCollector& lexicon = entry.lexicon;
  const size_t start = out.size();
  // The size this entry must take; the padding at the end brings the written bytes exactly to it.
  const uint64_t size = entry_size(lexicon, raw);

  // The header's fields in their order (dic::EntryField), then the lists.
  append_le<int16_t>(out, entry.left_id());
  append_le<int16_t>(out, entry.right_id());
  append_le<int16_t>(out, entry.cost());
  append_le<uint16_t>(out, raw.pos_id);
  VZ_RETURN_IF_ERROR(append_string_ptr(strings, entry, entry.headword(), position, out));
  VZ_RETURN_IF_ERROR(append_string_ptr(strings, entry, raw.reading_form, position, out));
  append_le<uint32_t>(out, resolved.normalized_form);
  append_le<uint32_t>(out, resolved.dictionary_form);

  // Only the index form's byte length goes into the entry.
  const size_t index_length = lexicon.text(entry.index_form()).size();
  if (index_length > dic::kMaxIndexFormLength) {
    return located(cause::invalid_field_size("index_form_length", index_length, dic::kMaxIndexFormLength));
  }
  append_le<uint16_t>(out, static_cast<uint16_t>(index_length));

  const ListSharing sharing = list_sharing(lexicon, raw);
  struct Counted {
    const char* field;
    std::span<const uint32_t> list;
    bool shared;
  };
  // A list equal to the one before it is marked shared: its count byte holds kSameAsPreviousList
  // and its elements are not written again. splits_c comes first and is never shared.
  const Counted lists[] = {
      {"splits_c", entry.pointers(raw.splits_c), false},
      {"splits_b", entry.pointers(raw.splits_b), sharing.b_same_as_c},
      {"splits_a", entry.pointers(raw.splits_a), sharing.a_same_as_b},
      {"word_structure", entry.pointers(raw.word_structure), sharing.structure_same_as_a},
  };
  const std::span<const uint32_t> synonym_groups = lexicon.synonym_groups(raw);
  constexpr size_t kMax = dic::kMaxListElements;
  // All limits are checked before any count byte is appended.
  for (const Counted& counted : lists) {
    if (counted.list.size() > kMax) {
      return located(cause::invalid_field_size(counted.field, counted.list.size(), kMax));
    }
  }
  if (synonym_groups.size() > kMax) {
    return located(cause::invalid_field_size("synonym_groups", synonym_groups.size(), kMax));
  }
  const bool has_user_data = raw.user_data != TextPool::kEmpty;
  for (const Counted& counted : lists) {
    out.push_back(static_cast<char>(counted.shared ? dic::kSameAsPreviousList : counted.list.size()));
  }
  out.push_back(static_cast<char>(synonym_groups.size()));
  // One flag byte tells whether user data follows the lists.
  out.push_back(has_user_data ? 1 : 0);

  for (const Counted& counted : lists) {
    if (counted.shared) continue;
    for (uint32_t id : counted.list) append_le<uint32_t>(out, id);
  }
  for (uint32_t group : synonym_groups) append_le<uint32_t>(out, group);
  // A failed append is reported as user data longer than the UTF-16 unit limit, with the text's
  // unit count.
  if (has_user_data && !dic::append_utf16_text(out, lexicon.text(raw.user_data))) {
    const size_t units = unicode::utf16_length(lexicon.text(raw.user_data));
    return located(cause::invalid_field_size("user_data", units, dic::kMaxUtf16TextUnits));
  }

  const size_t written = out.size() - start;
  // An encoding longer than the computed size is an error; a shorter one is zero-padded, so every
  // entry ends at start + size.
  if (written > size) return located(cause::invalid_size(static_cast<int64_t>(written), static_cast<int64_t>(size)));
  out.resize(start + size, '\0');
  return {};
}

}  // namespace

Status write_entries(const EntrySet& entries, const StringStore& strings, std::string& out) {
  // The reserved bytes before the first entry, written as zeros.
  out.append(dic::kFirstEntryOffset, '\0');
  for (size_t i = 0; i < entries.size(); ++i) {
    VZ_RETURN_IF_ERROR(write_entry(entries.view(i), strings, i, out));
  }
  return {};
}

}  // namespace varezuzad::build
