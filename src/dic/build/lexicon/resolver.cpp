/*
 * Turns the references between lexicon entries into word pointers. `assign_pointers` gives each
 * raw entry a pointer from the running offset of the entries before it and returns where they end.
 * `Resolver` then indexes its own entries by headword and by reference id, and walks the entries
 * in order. For each entry it resolves the normalized form, the dictionary form and every split
 * and word-structure item, checks the A and B splits against the word's index form, and
 * synthesizes an entry for a normalized form whose text names no word. Synthesized entries take
 * offsets from the end offset onward and come after all lexicon entries in the result.
 */
#include "dic/build/lexicon/resolver.h"

#include <algorithm>
#include <span>
#include <string_view>
#include <unordered_map>

#include "dic/format/entry_header.h"

namespace varezuzad::build {
namespace {

// Flag in a numeric reference that selects an entry of this lexicon rather than of the system
// dictionary. The low 28 bits hold the entry number.
constexpr uint32_t kUserEntryBit = 0x10000000u;
// Marks the end of a headword chain, or a headword no entry has.
constexpr uint32_t kNone = UINT32_MAX;

class Resolver {
 public:
  // `pointers` must hold one pointer per entry, ascending, as `assign_pointers` makes them;
  // `end_offset` is where the first synthesized entry goes.
  Resolver(const LexiconCollector& lexicon, uint32_t dictionary_bits, const SystemLexiconIndex* system,
           std::vector<uint32_t> pointers, uint64_t end_offset)
      : lexicon_(lexicon),
        entries_(lexicon.entries),
        dictionary_bits_(dictionary_bits),
        system_(system),
        pointers_(std::move(pointers)),
        end_offset_(end_offset) {}

  Result<Resolution> run() {
    // Must come first, because every lookup below reads the headword chains and the reference-id
    // map.
    VZ_RETURN_IF_ERROR(build_own_index());
    Resolution result;
    result.entries.reserve(entries_.size());
    // One slot per item of the collector's refs, filled as each entry's ranges are resolved; an
    // item that no entry's range covers stays 0.
    result.list_pointers.assign(lexicon_.refs.size(), 0);
    std::vector<ResolvedEntry> synthesized;
    std::unordered_map<TextId, uint32_t> synthesized_by_text;

    for (size_t i = 0; i < entries_.size(); ++i) {
      const RawEntry& raw = entries_[i];
      ResolvedEntry entry;
      entry.source = static_cast<uint32_t>(i);
      entry.pointer = pointers_[i];
      auto unresolved = [&](const EntryRef& ref) {
        return fail(lexicon_.at_row(raw, cause::invalid_split_word_reference(lexicon_.describe(ref))));
      };

      // A normalized form given as plain text may need a synthesized entry, which copies the
      // entry's lists; it is settled after them.
      std::optional<uint32_t> normalized;
      // Own names the entry itself. HeadwordText names the first word with that text in this
      // lexicon, then in the system; finding none is not an error but leaves `normalized` empty
      // for synthesis below. Every other kind must resolve, or the row fails.
      switch (raw.normalized_form.kind) {
        case EntryRef::Kind::Own: normalized = entry.pointer; break;
        case EntryRef::Kind::HeadwordText: normalized = find_headword_text(raw.normalized_form.headword); break;
        default: {
          normalized = resolve_reference(raw.normalized_form);
          if (!normalized) return unresolved(raw.normalized_form);
        }
      }
      if (raw.dictionary_form.kind == EntryRef::Kind::Own) {
        entry.dictionary_form = entry.pointer;
      } else {
        auto dictionary = resolve_reference(raw.dictionary_form);
        if (!dictionary) return unresolved(raw.dictionary_form);
        entry.dictionary_form = *dictionary;
      }
      // Resolves every item into `list_pointers` before the split check, which reads those
      // pointers.
      for (ListRange range : {raw.splits_a, raw.splits_b, raw.splits_c, raw.word_structure}) {
        for (uint32_t item = range.begin; item < range.begin + range.size; ++item) {
          const EntryRef& ref = lexicon_.refs[item];
          auto pointer = resolve_reference(ref);
          if (!pointer) return unresolved(ref);
          result.list_pointers[item] = *pointer;
        }
      }

      // Only the A and B splits are checked against the word; C splits and the word structure are
      // not.
      for (auto [mode, range] : {std::pair{'A', raw.splits_a}, std::pair{'B', raw.splits_b}}) {
        const std::string_view word = lexicon_.text(raw.index_form);
        const std::span<const uint32_t> parts(result.list_pointers.data() + range.begin, range.size);
        if (auto fault = split_fault(word, parts)) {
          return fail(
              lexicon_.at_row(raw, cause::invalid_split(std::string(1, mode) + " of " + std::string(word) + ": " + *fault)));
        }
      }

      // Two entries with the same unmatched normalized text share the one entry synthesized for
      // the first of them. The copy is sized like the raw entry it comes from, and the limit is
      // checked before each one is placed.
      if (!normalized) {
        const TextId text = raw.normalized_form.headword;
        if (auto known = synthesized_by_text.find(text); known != synthesized_by_text.end()) {
          normalized = known->second;
        } else {
          if (end_offset_ >= dic::kEntryOffsetLimit) return fail(offset_overflow());
          ResolvedEntry made;
          made.source = static_cast<uint32_t>(i);
          made.synthesized = true;
          made.synthesized_headword = text;
          made.pointer = dic::word_pointer_at(end_offset_) | dictionary_bits_;
          made.normalized_form = made.pointer;
          // An entry that is its own dictionary form gives the copy itself as its dictionary form;
          // otherwise the copy keeps the same target.
          made.dictionary_form =
              raw.dictionary_form.kind == EntryRef::Kind::Own ? made.pointer : entry.dictionary_form;
          end_offset_ += entry_size(lexicon_, raw);
          normalized = made.pointer;
          synthesized_by_text.emplace(text, made.pointer);
          synthesized.push_back(made);
        }
      }
      entry.normalized_form = *normalized;

      // Counts every non-Own form, including a HeadwordText that led to synthesis, plus every list
      // item.
      result.references += raw.normalized_form.kind != EntryRef::Kind::Own;
      result.references += raw.dictionary_form.kind != EntryRef::Kind::Own;
      result.references += raw.splits_a.size + raw.splits_b.size + raw.splits_c.size + raw.word_structure.size;
      result.entries.push_back(entry);
    }
    // The last synthesized entry, or the last lexicon entry if none was made, may have pushed the
    // end past the limit.
    if (end_offset_ >= dic::kEntryOffsetLimit) return fail(offset_overflow());
    // In order of creation, which is also the order of their pointers.
    result.entries.insert(result.entries.end(), synthesized.begin(), synthesized.end());
    return result;
  }

 private:
  // Reported against the `<entries>` pseudo-location at row 0, not a particular row.
  static Error offset_overflow() {
    constexpr auto kLimit = static_cast<int64_t>(dic::kEntryOffsetLimit);
    return cause::invalid_field_size("entries", kLimit, kLimit - 1).at("<entries>", 0);
  }

  // Entries by headword, each list in entry order: the first entry and a chain to the next.
  Status build_own_index() {
    // Walking backwards leaves each chain in entry order. Example: if entries 0, 2 and 5 share a
    // headword, first is 0, next[0] is 2, next[2] is 5 and next[5] is kNone.
    first_with_headword_.assign(lexicon_.texts.size(), kNone);
    next_with_headword_.assign(entries_.size(), kNone);
    for (size_t i = entries_.size(); i-- > 0;) {
      const TextId headword = entries_[i].headword;
      next_with_headword_[i] = first_with_headword_[headword];
      first_with_headword_[headword] = static_cast<uint32_t>(i);
    }
    for (size_t i = 0; i < entries_.size(); ++i) {
      const RawEntry& raw = entries_[i];
      // Entries without a reference id are left out of the map; a second entry with the same id
      // fails the build.
      if (raw.reference_id == TextPool::kEmpty) continue;
      if (!references_.emplace(raw.reference_id, static_cast<uint32_t>(i)).second) {
        return fail(lexicon_.at_row(
            raw, cause::invalid_split("duplicated reference_id: " + std::string(lexicon_.text(raw.reference_id)))));
      }
    }
    return {};
  }

  // Analysis lays the parts of a split end to end over the word by their index-form lengths,
  // the last one ending with the word, so with two parts or more those lengths must add up to
  // the word's index form and each part must end on one of its characters. Says what is wrong.
  std::optional<std::string> split_fault(std::string_view word, std::span<const uint32_t> parts) const {
    if (parts.size() < 2) return std::nullopt;
    size_t end = 0;
    std::string lengths;
    for (size_t k = 0; k < parts.size(); ++k) {
      const std::optional<size_t> length = index_form_length(parts[k]);
      if (!length) return std::nullopt;  // not known here: nothing to check against
      end += *length;
      lengths += (k == 0 ? "" : " + ") + std::to_string(*length);
      // A byte of the form 10xxxxxx continues a multi-byte character. Example: "aé" is 61 C3 A9,
      // so a first part 2 bytes long stops at A9 and is reported.
      if (end < word.size() && (static_cast<unsigned char>(word[end]) & 0xC0) == 0x80) {
        return "part " + std::to_string(k + 1) + " ends inside a character";
      }
    }
    // Example: parts of 2 and 3 bytes fit a 5-byte word; 2 and 2 give "2 + 2 bytes long, the
    // word's 5".
    if (end == word.size()) return std::nullopt;
    return "its parts' index forms are " + lengths + " bytes long, the word's " + std::to_string(word.size());
  }

  // The index-form length (UTF-8 bytes) of a resolved word: an entry of this lexicon or a word
  // of the system dictionary.
  std::optional<size_t> index_form_length(uint32_t pointer) const {
    // The top four bits select the dictionary. A word of another dictionary is measured by the
    // system index, or not at all when there is none.
    if ((pointer & 0xF0000000u) != dictionary_bits_) {
      return system_ != nullptr ? system_->index_form_length(pointer) : std::nullopt;
    }
    // Binary search over the ascending pointers of the lexicon entries. Synthesized pointers are
    // not in `pointers_`, so a split naming one is not checked.
    const auto found = std::lower_bound(pointers_.begin(), pointers_.end(), pointer);
    if (found == pointers_.end() || *found != pointer) return std::nullopt;
    return lexicon_.text(entries_[static_cast<size_t>(found - pointers_.begin())].index_form).size();
  }

  std::optional<uint32_t> find_headword_text(TextId text) const {
    if (const uint32_t first = first_with_headword_[text]; first != kNone) return pointers_[first];
    if (system_ != nullptr) return system_->find_headword(lexicon_.text(text));
    return std::nullopt;
  }

  // EntryIndex and EntrySpec references; nothing when they name no word.
  std::optional<uint32_t> resolve_reference(const EntryRef& ref) const {
    // Without a system dictionary, the user flag is refused and the number indexes this lexicon.
    // With one, the flag selects this lexicon and a bare number selects system entry n.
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

    // A reference id found here must also match the headword, POS id and reading; if it does not,
    // the reference fails without consulting the system dictionary.
    if (ref.reference_id != TextPool::kEmpty) {
      if (auto found = references_.find(ref.reference_id); found != references_.end()) {
        const RawEntry& raw = entries_[found->second];
        if (raw.headword == ref.headword && raw.pos_id == ref.pos_id && raw.reading_form == ref.reading) {
          return pointers_[found->second];
        }
        return std::nullopt;
      }
      if (system_ == nullptr) return std::nullopt;
      return system_->find_reference(lexicon_.text(ref.reference_id), lexicon_.text(ref.headword), ref.pos_id,
                                     lexicon_.text(ref.reading));
    }
    // The first entry in entry order with this headword and a matching POS id and reading wins;
    // only then is the system dictionary asked.
    for (uint32_t i = first_with_headword_[ref.headword]; i != kNone; i = next_with_headword_[i]) {
      if (entries_[i].pos_id == ref.pos_id && entries_[i].reading_form == ref.reading) return pointers_[i];
    }
    if (system_ == nullptr) return std::nullopt;
    return system_->find_word(lexicon_.text(ref.headword), ref.pos_id, lexicon_.text(ref.reading));
  }

  const LexiconCollector& lexicon_;
  const std::vector<RawEntry>& entries_;
  uint32_t dictionary_bits_;
  const SystemLexiconIndex* system_;
  std::vector<uint32_t> pointers_;
  // Grows by each synthesized entry's size.
  uint64_t end_offset_;
  std::vector<uint32_t> first_with_headword_;  // by text id
  std::vector<uint32_t> next_with_headword_;   // by entry
  std::unordered_map<TextId, uint32_t> references_;
};

}  // namespace

// The limit is checked before each entry is placed, so the last entry may end past it. `run`
// catches that through the end offset. The error names the position of the entry that starts too
// late.
Result<std::vector<uint32_t>> assign_pointers(const LexiconCollector& lexicon, uint32_t dictionary_bits,
                                              uint64_t& end_offset) {
  std::vector<uint32_t> pointers;
  pointers.reserve(lexicon.entries.size());
  uint64_t offset = dic::kFirstEntryOffset;
  for (const RawEntry& entry : lexicon.entries) {
    if (offset >= dic::kEntryOffsetLimit) {
      return fail(cause::invalid_field_size("entries", static_cast<int64_t>(offset), dic::kEntryOffsetLimit - 1)
                      .at("<entries>", pointers.size()));
    }
    pointers.push_back(dic::word_pointer_at(offset) | dictionary_bits);
    offset += entry_size(lexicon, entry);
  }
  end_offset = offset;
  return pointers;
}

Result<Resolution> resolve_entries(const LexiconCollector& lexicon, uint32_t dictionary_bits,
                                   const SystemLexiconIndex* system) {
  // Overwritten by `assign_pointers` before use.
  uint64_t end = 0;
  VZ_ASSIGN_OR_RETURN(std::vector<uint32_t> pointers, assign_pointers(lexicon, dictionary_bits, end));
  return Resolver(lexicon, dictionary_bits, system, std::move(pointers), end).run();
}

}  // namespace varezuzad::build
