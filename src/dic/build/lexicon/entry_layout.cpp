#include "dic/build/lexicon/entry_layout.h"

#include "dic/build/lexicon/string_store.h"
#include "util/unicode.h"

namespace varezuzad::build {
namespace {

void put16(std::string& out, uint16_t value) {
  out.push_back(static_cast<char>(value & 0xff));
  out.push_back(static_cast<char>(value >> 8));
}

void put32(std::string& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((value >> shift) & 0xff));
}

uint64_t round8(uint64_t value) { return (value + 7) & ~uint64_t{7}; }

const std::string kEmpty;

}  // namespace

ListSharing list_sharing(const RawEntry& entry) {
  return ListSharing{entry.splits_b == entry.splits_c, entry.splits_a == entry.splits_b,
                     entry.word_structure == entry.splits_a};
}

uint64_t entry_size(const RawEntry& entry) {
  const ListSharing sharing = list_sharing(entry);
  uint64_t elements = entry.splits_c.size() + entry.synonym_groups.size();
  if (!sharing.b_same_as_c) elements += entry.splits_b.size();
  if (!sharing.a_same_as_b) elements += entry.splits_a.size();
  if (!sharing.structure_same_as_a) elements += entry.word_structure.size();
  uint64_t size = kFirstEntryOffset + 4 * elements;
  if (!entry.user_data.empty()) size += 2 + 2 * unicode::utf16_length(entry.user_data);
  return round8(size);
}

const std::string& EntryView::index_form() const { return synthesized() ? kEmpty : raw.index_form; }

const std::string& EntryView::headword() const {
  return synthesized() ? *resolved.synthesized_headword : raw.effective_headword();
}

Status encode_entry(const EntryView& entry, const StringStore& strings, size_t position, std::string& out) {
  auto located = [position](const BuildCause& cause) { return fail(cause.at("<write entries>", position)); };
  const RawEntry& raw = entry.raw;
  const ResolvedEntry& resolved = entry.resolved;
  const size_t start = out.size();
  const uint64_t size = entry_size(raw);

  put16(out, static_cast<uint16_t>(entry.left_id()));
  put16(out, static_cast<uint16_t>(entry.right_id()));
  put16(out, static_cast<uint16_t>(entry.cost()));
  put16(out, raw.pos_id);
  for (const std::string* text : {&entry.headword(), &raw.reading_form}) {
    const StringPlacement* placement = strings.placement(*text);
    if (placement == nullptr) return located(cause::invalid_builder_state("string pointer missing for " + *text));
    auto pointer = StringStore::encode_pointer(*placement);
    if (!pointer) return fail(pointer.error().at("<string store>", 0));
    put32(out, *pointer);
  }
  put32(out, resolved.normalized_form);
  put32(out, resolved.dictionary_form);

  const size_t index_length = entry.index_form().size();
  if (index_length > 32767) return located(cause::invalid_field_size("index_form_length", index_length, 32767));
  put16(out, static_cast<uint16_t>(index_length));

  const ListSharing sharing = list_sharing(raw);
  struct Counted {
    const char* field;
    const std::vector<uint32_t>* list;
    bool shared;
  };
  const Counted lists[] = {
      {"splits_c", &resolved.splits_c, false},
      {"splits_b", &resolved.splits_b, sharing.b_same_as_c},
      {"splits_a", &resolved.splits_a, sharing.a_same_as_b},
      {"word_structure", &resolved.word_structure, sharing.structure_same_as_a},
  };
  for (const Counted& counted : lists) {
    if (counted.list->size() > 127) return located(cause::invalid_field_size(counted.field, counted.list->size(), 127));
  }
  if (raw.synonym_groups.size() > 127) {
    return located(cause::invalid_field_size("synonym_groups", raw.synonym_groups.size(), 127));
  }
  for (const Counted& counted : lists) {
    out.push_back(counted.shared ? static_cast<char>(0xff) : static_cast<char>(counted.list->size()));
  }
  out.push_back(static_cast<char>(raw.synonym_groups.size()));
  out.push_back(raw.user_data.empty() ? 0 : 1);

  for (const Counted& counted : lists) {
    if (counted.shared) continue;
    for (uint32_t id : *counted.list) put32(out, id);
  }
  for (uint32_t group : raw.synonym_groups) put32(out, group);
  if (!raw.user_data.empty()) {
    const std::u16string units = unicode::utf8_to_utf16(raw.user_data);
    if (units.size() > 32767) return located(cause::invalid_field_size("user_data", units.size(), 32767));
    put16(out, static_cast<uint16_t>(units.size()));
    for (char16_t unit : units) put16(out, static_cast<uint16_t>(unit));
  }

  const size_t written = out.size() - start;
  if (written > size) return located(cause::invalid_size(static_cast<int64_t>(written), static_cast<int64_t>(size)));
  out.resize(start + size, '\0');
  return {};
}

}  // namespace varezuzad::build
