#include "dic/build/lexicon/entry_layout.h"

#include "dic/build/lexicon/string_store.h"
#include "dic/format/codec.h"
#include "dic/format/entry_header.h"
#include "util/unicode.h"

namespace varezuzad::build {
namespace {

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
  const bool has_user_data = !entry.user_data.empty();
  return dic::entry_size_for(elements, has_user_data, has_user_data ? unicode::utf16_length(entry.user_data) : 0);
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

  append_le<int16_t>(out, entry.left_id());
  append_le<int16_t>(out, entry.right_id());
  append_le<int16_t>(out, entry.cost());
  append_le<uint16_t>(out, raw.pos_id);
  for (const std::string* text : {&entry.headword(), &raw.reading_form}) {
    const dic::StringPtr* placement = strings.placement(*text);
    if (placement == nullptr) return located(cause::invalid_builder_state("string pointer missing for " + *text));
    const std::optional<uint32_t> pointer = placement->encode();
    if (!pointer) {
      return fail(cause::invalid_string_pointer(placement->length, placement->offset,
                                                dic::string_alignment_bits(placement->length))
                      .at("<string store>", 0));
    }
    append_le<uint32_t>(out, *pointer);
  }
  append_le<uint32_t>(out, resolved.normalized_form);
  append_le<uint32_t>(out, resolved.dictionary_form);

  const size_t index_length = entry.index_form().size();
  if (index_length > 32767) return located(cause::invalid_field_size("index_form_length", index_length, 32767));
  append_le<uint16_t>(out, static_cast<uint16_t>(index_length));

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
    for (uint32_t id : *counted.list) append_le<uint32_t>(out, id);
  }
  for (uint32_t group : raw.synonym_groups) append_le<uint32_t>(out, group);
  if (!raw.user_data.empty()) {
    if (!dic::append_utf16_text(out, raw.user_data)) {
      return located(cause::invalid_field_size("user_data", unicode::utf16_length(raw.user_data), 32767));
    }
  }

  const size_t written = out.size() - start;
  if (written > size) return located(cause::invalid_size(static_cast<int64_t>(written), static_cast<int64_t>(size)));
  out.resize(start + size, '\0');
  return {};
}

}  // namespace varezuzad::build
