#include "dic/build/lexicon/resolver.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "dic/format/entry_header.h"

namespace varezuzad::build {
namespace {

constexpr uint32_t kUserEntryBit = 0x10000000u;

class Resolver {
 public:
  Resolver(const LexiconCollector& collector, uint32_t dictionary_bits, const SystemLexiconIndex* system,
           std::vector<uint32_t> pointers, uint64_t end_offset)
      : collector_(collector),
        entries_(collector.entries),
        dictionary_bits_(dictionary_bits),
        system_(system),
        pointers_(std::move(pointers)),
        end_offset_(end_offset) {}

  Result<Resolution> run() {
    VZ_RETURN_IF_ERROR(build_own_index());
    Resolution result;
    result.entries.reserve(entries_.size());
    std::vector<ResolvedEntry> synthesized;
    std::unordered_map<std::string_view, uint32_t> synthesized_by_text;

    for (size_t i = 0; i < entries_.size(); ++i) {
      const RawEntry& raw = entries_[i];
      ResolvedEntry entry;
      entry.source = static_cast<uint32_t>(i);
      entry.pointer = pointers_[i];
      auto located = [&](const EntryRef& ref) {
        return fail(cause::invalid_split_word_reference(ref.display(collector_.pos_table)).at("<entries>", i));
      };

      // A normalized form given as plain text may need a synthesized entry, which copies the
      // entry's resolved lists; it is settled after them.
      std::optional<uint32_t> normalized;
      switch (raw.normalized_form.kind) {
        case EntryRef::Kind::Own: normalized = entry.pointer; break;
        case EntryRef::Kind::HeadwordText: normalized = find_headword_text(raw.normalized_form.headword); break;
        default: {
          normalized = resolve_reference(raw.normalized_form);
          if (!normalized) return located(raw.normalized_form);
        }
      }
      if (raw.dictionary_form.kind == EntryRef::Kind::Own) {
        entry.dictionary_form = entry.pointer;
      } else {
        auto dictionary = resolve_reference(raw.dictionary_form);
        if (!dictionary) return located(raw.dictionary_form);
        entry.dictionary_form = *dictionary;
      }
      for (auto [refs, out] : {std::pair{&raw.splits_a, &entry.splits_a}, std::pair{&raw.splits_b, &entry.splits_b},
                               std::pair{&raw.splits_c, &entry.splits_c},
                               std::pair{&raw.word_structure, &entry.word_structure}}) {
        out->reserve(refs->size());
        for (const EntryRef& ref : *refs) {
          auto pointer = resolve_reference(ref);
          if (!pointer) return located(ref);
          out->push_back(*pointer);
        }
      }

      for (auto [mode, parts] : {std::pair{'A', &entry.splits_a}, std::pair{'B', &entry.splits_b}}) {
        if (auto fault = split_fault(raw.index_form, *parts)) {
          return fail(cause::invalid_split(std::string(1, mode) + " of " + raw.index_form + ": " + *fault)
                          .at("<entries>", i));
        }
      }

      if (!normalized) {
        const std::string& text = raw.normalized_form.headword;
        if (auto known = synthesized_by_text.find(text); known != synthesized_by_text.end()) {
          normalized = known->second;
        } else {
          if (end_offset_ >= dic::kEntryOffsetLimit) return fail(offset_overflow());
          ResolvedEntry made;
          made.source = static_cast<uint32_t>(i);
          made.synthesized_headword = text;
          made.pointer = dic::word_pointer_at(end_offset_) | dictionary_bits_;
          made.normalized_form = made.pointer;
          made.dictionary_form =
              raw.dictionary_form.kind == EntryRef::Kind::Own ? made.pointer : entry.dictionary_form;
          made.splits_a = entry.splits_a;
          made.splits_b = entry.splits_b;
          made.splits_c = entry.splits_c;
          made.word_structure = entry.word_structure;
          end_offset_ += entry_size(raw);
          normalized = made.pointer;
          synthesized_by_text.emplace(text, made.pointer);
          synthesized.push_back(std::move(made));
        }
      }
      entry.normalized_form = *normalized;

      result.references += raw.normalized_form.kind != EntryRef::Kind::Own;
      result.references += raw.dictionary_form.kind != EntryRef::Kind::Own;
      result.references += raw.splits_a.size() + raw.splits_b.size() + raw.splits_c.size() + raw.word_structure.size();
      result.entries.push_back(std::move(entry));
    }
    if (end_offset_ >= dic::kEntryOffsetLimit) return fail(offset_overflow());
    for (ResolvedEntry& entry : synthesized) result.entries.push_back(std::move(entry));
    return result;
  }

 private:
  static Error offset_overflow() {
    constexpr auto kLimit = static_cast<int64_t>(dic::kEntryOffsetLimit);
    return cause::invalid_field_size("entries", kLimit, kLimit - 1).at("<entries>", 0);
  }

  Status build_own_index() {
    headwords_.reserve(entries_.size());
    for (size_t i = 0; i < entries_.size(); ++i) {
      const RawEntry& raw = entries_[i];
      headwords_[raw.effective_headword()].push_back(static_cast<uint32_t>(i));
      if (!raw.reference_id) continue;
      if (!references_.emplace(*raw.reference_id, static_cast<uint32_t>(i)).second) {
        return fail(cause::invalid_split("duplicated reference_id: " + *raw.reference_id).at("", 0));
      }
    }
    return {};
  }

  // Analysis lays the parts of a split end to end over the word by their index-form lengths,
  // the last one ending with the word, so with two parts or more those lengths must add up to
  // the word's index form and each part must end on one of its characters. Says what is wrong.
  std::optional<std::string> split_fault(const std::string& word, const std::vector<uint32_t>& parts) const {
    if (parts.size() < 2) return std::nullopt;
    size_t end = 0;
    std::string lengths;
    for (size_t k = 0; k < parts.size(); ++k) {
      const std::optional<size_t> length = index_form_length(parts[k]);
      if (!length) return std::nullopt;  // not known here: nothing to check against
      end += *length;
      lengths += (k == 0 ? "" : " + ") + std::to_string(*length);
      if (end < word.size() && (static_cast<unsigned char>(word[end]) & 0xC0) == 0x80) {
        return "part " + std::to_string(k + 1) + " ends inside a character";
      }
    }
    if (end == word.size()) return std::nullopt;
    return "its parts' index forms are " + lengths + " bytes long, the word's " + std::to_string(word.size());
  }

  // The index-form length (UTF-8 bytes) of a resolved word: an entry of this lexicon or a word
  // of the system dictionary.
  std::optional<size_t> index_form_length(uint32_t pointer) const {
    if ((pointer & 0xF0000000u) != dictionary_bits_) {
      return system_ != nullptr ? system_->index_form_length(pointer) : std::nullopt;
    }
    const auto found = std::lower_bound(pointers_.begin(), pointers_.end(), pointer);
    if (found == pointers_.end() || *found != pointer) return std::nullopt;
    return entries_[static_cast<size_t>(found - pointers_.begin())].index_form.size();
  }

  std::optional<uint32_t> find_headword_text(const std::string& text) const {
    if (auto found = headwords_.find(text); found != headwords_.end()) return pointers_[found->second.front()];
    if (system_ != nullptr) return system_->find_headword(text);
    return std::nullopt;
  }

  // EntryIndex and EntrySpec references; nothing when they name no word.
  std::optional<uint32_t> resolve_reference(const EntryRef& ref) const {
    if (ref.kind == EntryRef::Kind::EntryIndex) {
      const uint32_t n = ref.index & 0x0fffffffu;
      const bool user_marker = (ref.index & kUserEntryBit) != 0;
      if (system_ == nullptr) {
        if (user_marker || n >= entries_.size()) return std::nullopt;
        return pointers_[n];
      }
      if (user_marker) {
        if (n >= entries_.size()) return std::nullopt;
        return pointers_[n];
      }
      if (n >= system_->entry_count()) return std::nullopt;
      return system_->word_id_at(n);
    }
    if (ref.kind != EntryRef::Kind::EntrySpec) return std::nullopt;

    if (ref.reference_id) {
      if (auto found = references_.find(*ref.reference_id); found != references_.end()) {
        const RawEntry& raw = entries_[found->second];
        if (raw.effective_headword() == ref.headword && raw.pos_id == ref.pos_id && raw.reading_form == ref.reading) {
          return pointers_[found->second];
        }
        return std::nullopt;
      }
      if (system_ != nullptr) return system_->find_reference(*ref.reference_id, ref.headword, ref.pos_id, ref.reading);
      return std::nullopt;
    }
    if (auto found = headwords_.find(ref.headword); found != headwords_.end()) {
      for (uint32_t i : found->second) {
        if (entries_[i].pos_id == ref.pos_id && entries_[i].reading_form == ref.reading) return pointers_[i];
      }
    }
    if (system_ != nullptr) return system_->find_word(ref.headword, ref.pos_id, ref.reading);
    return std::nullopt;
  }

  const LexiconCollector& collector_;
  const std::vector<RawEntry>& entries_;
  uint32_t dictionary_bits_;
  const SystemLexiconIndex* system_;
  std::vector<uint32_t> pointers_;
  uint64_t end_offset_;
  std::unordered_map<std::string_view, std::vector<uint32_t>> headwords_;
  std::unordered_map<std::string_view, uint32_t> references_;
};

}  // namespace

Result<std::vector<uint32_t>> assign_pointers(const std::vector<RawEntry>& entries, uint32_t dictionary_bits) {
  std::vector<uint32_t> pointers;
  pointers.reserve(entries.size());
  uint64_t offset = dic::kFirstEntryOffset;
  for (const RawEntry& entry : entries) {
    if (offset >= dic::kEntryOffsetLimit) {
      return fail(cause::invalid_field_size("entries", static_cast<int64_t>(offset), dic::kEntryOffsetLimit - 1)
                      .at("<entries>", pointers.size()));
    }
    pointers.push_back(dic::word_pointer_at(offset) | dictionary_bits);
    offset += entry_size(entry);
  }
  return pointers;
}

Result<Resolution> resolve_entries(const LexiconCollector& collector, uint32_t dictionary_bits,
                                   const SystemLexiconIndex* system) {
  VZ_ASSIGN_OR_RETURN(std::vector<uint32_t> pointers, assign_pointers(collector.entries, dictionary_bits));
  uint64_t end = dic::kFirstEntryOffset;
  for (const RawEntry& entry : collector.entries) end += entry_size(entry);
  return Resolver(collector, dictionary_bits, system, std::move(pointers), end).run();
}

}  // namespace varezuzad::build
