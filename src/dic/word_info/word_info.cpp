#include "dic/word_info/word_info.h"

#include <algorithm>
#include <array>

#include "dic/format/codec.h"
#include "dic/read/byte_reader.h"

namespace varezuzad::dic {
namespace {

using F = EntryField;

// The number of u32 list elements an entry stores, from its count bytes.
uint64_t stored_elements(const uint8_t* entry) {
  const auto positive = [](uint8_t byte) { return uint64_t(std::max<int>(static_cast<int8_t>(byte), 0)); };
  return uint64_t{entry[F::kCountC]} + positive(entry[F::kCountB]) + positive(entry[F::kCountA]) +
         positive(entry[F::kCountStructure]) + uint64_t{entry[F::kCountSynonyms]};
}

// The size of the entry at `offset` when the common checks settle it: the header inside the
// first `length` bytes, no user data, counts in range, the lists inside too. 0 when they do not:
// entry_size decides (the exact error, or the size of an entry with user data).
uint64_t quick_entry_size(const uint8_t* data, uint64_t length, uint64_t offset) {
  if (length - std::min(offset, length) < F::kHeaderSize) return 0;
  const uint8_t* entry = data + offset;
  if (entry[F::kHasUserData] != 0 || entry[F::kCountC] > kMaxListElements ||
      entry[F::kCountSynonyms] > kMaxListElements) {
    return 0;
  }
  const uint64_t size = entry_size_for(stored_elements(entry), false, 0);
  return size <= length - offset ? size : 0;
}

// A walk over entries from a guessed start that takes quick steps only, noting where it stood
// every kCheckpointSteps steps. Where the load-time walk stands on one of those places, the
// entries from there to the probe's end are known to pass.
struct Probe {
  struct Checkpoint {
    uint64_t offset;
    uint64_t steps;  // steps taken before it
  };
  uint64_t offset = 0;
  uint64_t end = 0;  // the probe stops here (where the next one started)
  uint64_t steps = 0;
  uint64_t fresh_starts = 0;
  bool moving = true;
  std::vector<Checkpoint> checkpoints;
};

// Parts this large are walked with probes (a smaller one is over before they pay).
constexpr uint64_t kProbedPartSize = uint64_t{1} << 16;
constexpr size_t kProbes = 4;
constexpr uint64_t kCheckpointSteps = 64;
// A probe that has found no entry after this many fresh starts gives up: the bytes are not what
// the builder writes, and the walk itself will tell what is wrong with them.
constexpr uint64_t kMaxFreshStarts = 64;

// The quick step of a probe without branches (they would stall the probes in step): the entry's
// size when quick_entry_size would give it and the probe is before its end, else 0. Needs
// length >= kHeaderSize.
uint64_t probe_step(const uint8_t* data, uint64_t length, uint64_t offset, uint64_t end) {
  const uint8_t* entry = data + std::min(offset, length - F::kHeaderSize);  // read inside the part whatever offset is
  const uint64_t size = entry_size_for(stored_elements(entry), false, 0);
  const bool quick = offset < end && length - std::min(offset, length) >= F::kHeaderSize &&
                     entry[F::kHasUserData] == 0 && entry[F::kCountC] <= kMaxListElements &&
                     entry[F::kCountSynonyms] <= kMaxListElements && size <= length - offset;
  return quick ? size : 0;
}

// Probes from the first entry and from 8-aligned guesses at 1/4, 2/4 and 3/4 of the part, walked
// in step, each until it reaches the start of the next one. A probe held up by an entry that
// needs entry_size steps over it when entry_size accepts it; one that stands on bytes that are
// no entry starts afresh 8 bytes on (a guess that has not met the real path yet).
std::vector<Probe> walk_probes(std::span<const uint8_t> entries, uint64_t length) {
  const uint8_t* const data = entries.data();
  std::vector<Probe> probes(kProbes);
  for (size_t i = 0; i < kProbes; ++i) {
    probes[i].offset = i == 0 ? kFirstEntryOffset : length / kProbes * i / kEntryAlignment * kEntryAlignment;
    probes[i].checkpoints.reserve(length / kProbes / F::kHeaderSize / kCheckpointSteps + 2);
  }
  for (size_t i = 0; i < kProbes; ++i) probes[i].end = i + 1 < kProbes ? probes[i + 1].offset : length;

  std::array<uint64_t, kProbes> offsets;
  std::array<uint64_t, kProbes> steps;
  std::array<uint64_t, kProbes> ends;
  for (bool moving = true; moving;) {
    for (size_t i = 0; i < kProbes; ++i) {
      offsets[i] = probes[i].offset;
      steps[i] = probes[i].steps;
      ends[i] = probes[i].end;
      if (probes[i].moving) probes[i].checkpoints.push_back({offsets[i], steps[i]});
    }
    // The probes' offsets stay in registers: each step of one probe waits for its last only.
    for (uint64_t step = 0; step < kCheckpointSteps; ++step) {
#pragma GCC unroll kProbes
      for (size_t i = 0; i < kProbes; ++i) {
        const uint64_t size = probe_step(data, length, offsets[i], ends[i]);
        offsets[i] += size;
        steps[i] += size != 0;
      }
    }
    moving = false;
    for (size_t i = 0; i < kProbes; ++i) {
      Probe& probe = probes[i];
      probe.offset = offsets[i];
      probe.steps = steps[i];
      if (!probe.moving) continue;
      if (probe.offset >= probe.end) {
        probe.moving = false;
        continue;
      }
      moving = true;
      if (probe_step(data, length, probe.offset, probe.end) != 0) continue;
      if (const Result<uint64_t> size = entry_size(entries, probe.offset)) {
        probe.offset += *size;
        ++probe.steps;
      } else if (i == 0 || probe.fresh_starts == kMaxFreshStarts) {
        probe.moving = false;  // the walk itself reports this entry
      } else {
        ++probe.fresh_starts;
        probe.offset += kEntryAlignment;
        probe.steps = 0;
        probe.checkpoints.clear();
      }
    }
  }
  return probes;
}

// Reads a list of `count` u32 values, or copies `previous` when the stored count is negative.
Status read_list(ByteReader& reader, int count, const std::vector<uint32_t>& previous, bool wanted,
                 std::vector<uint32_t>& out) {
  if (count < 0) {
    if (wanted) out = previous;
    return {};
  }
  if (!wanted) return reader.skip(size_t(count) * 4);
  out.reserve(count);
  for (int i = 0; i < count; ++i) {
    VZ_ASSIGN_OR_RETURN(const uint32_t value, reader.u32());
    out.push_back(value);
  }
  return {};
}

// read_list over bytes known to hold the list: `p` steps past the stored values.
void read_list_in_place(const uint8_t*& p, int count, const std::vector<uint32_t>& previous, bool wanted,
                        std::vector<uint32_t>& out) {
  if (count < 0) {
    if (wanted) out = previous;
    return;
  }
  if (wanted) {
    out.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) out[i] = load_le<uint32_t>(p + 4 * i);
  }
  p += 4 * static_cast<size_t>(count);
}

// Back to the default state, keeping the lists' capacity.
void reset(WordInfoData& info) {
  info.pos_id = 0;
  info.headword = {};
  info.reading_form = {};
  info.normalized_form_word_id = 0;
  info.dictionary_form_word_id = 0;
  info.index_form_length = 0;
  info.splits_c.clear();
  info.splits_b.clear();
  info.splits_a.clear();
  info.word_structure.clear();
  info.synonym_group_ids.clear();
  info.user_data.clear();
}

}  // namespace

Error word_info_error(WordInfoErrorKind kind, uint64_t offset) {
  const std::string at = std::to_string(offset);
  std::string text;
  switch (kind) {
    case WordInfoErrorKind::EntryIdNotAligned: text = "word info entry id at byte offset " + at + " is not aligned"; break;
    case WordInfoErrorKind::FailedToLoadEntrySize: text = "failed to load word info entry size at byte offset " + at; break;
    case WordInfoErrorKind::EntryIdTooLarge: text = "word info entry id at byte offset " + at + " is too large"; break;
    case WordInfoErrorKind::MissingHeadword: text = "Headword must exist for non-OOV word IDs"; break;
    case WordInfoErrorKind::MissingReadingForm: text = "Reading form must exist for non-OOV word IDs"; break;
    case WordInfoErrorKind::MissingWordInfo: text = "WordInfo must exist for non-OOV word IDs"; break;
    case WordInfoErrorKind::MissingNormalizedForm: text = "Normalized form must exist for non-OOV word IDs"; break;
    case WordInfoErrorKind::MissingDictionaryForm: text = "Dictionary form must exist for non-OOV word IDs"; break;
  }
  return Error::nested(ErrorKind::WordInfo, static_cast<int>(kind), std::move(text), static_cast<int64_t>(offset));
}

Result<uint64_t> entry_size(std::span<const uint8_t> entries, uint64_t offset) {
  const auto bad_size = [offset] { return fail(word_info_error(WordInfoErrorKind::FailedToLoadEntrySize, offset)); };
  if (offset % kEntryAlignment != 0) return fail(word_info_error(WordInfoErrorKind::EntryIdNotAligned, offset));
  if (offset >= kEntryOffsetLimit) return fail(word_info_error(WordInfoErrorKind::EntryIdTooLarge, offset));
  const uint64_t length = entries.size();
  if (offset > length || length - offset < F::kHeaderSize) return bad_size();

  const uint8_t* entry = entries.data() + offset;
  const uint8_t has_user_data = entry[F::kHasUserData];
  if (has_user_data > 1 || entry[F::kCountC] > kMaxListElements || entry[F::kCountSynonyms] > kMaxListElements) {
    return bad_size();
  }
  const uint64_t lists_end = F::kHeaderSize + 4 * stored_elements(entry);
  uint16_t units = 0;
  if (has_user_data == 1) {
    // The u16 unit count of the user data follows the lists.
    if (lists_end + 2 > length - offset) return bad_size();
    units = load_le<uint16_t>(entry + lists_end);
    if (units > kMaxUtf16TextUnits) return bad_size();
  }
  const uint64_t size = entry_size_for(stored_elements(entry), has_user_data == 1, units);
  if (size > length - offset) return bad_size();
  return size;
}

Result<bool> EntryWalk::next(uint32_t& word_pointer) {
  if (left_ == 0) return false;
  VZ_ASSIGN_OR_RETURN(const uint64_t size, entry_size(entries_, offset_));
  word_pointer = word_pointer_at(offset_);
  offset_ += size;
  --left_;
  return true;
}

Status validate_entries(std::span<const uint8_t> entries, uint32_t count) {
  // Opening a dictionary walks every entry, and each entry's size gives the next one's offset:
  // a chain of dependent loads that keeps the processor waiting. On a large part, probes from
  // guessed starts walk other stretches of it at the same time (see walk_probes); the walk
  // below then takes entry after entry with the exact checks, and where it stands on a probe's
  // path it skips to where that probe stopped, with the same result. A guess that is no entry
  // start costs time only: its probe either joins the entries' real path or is never met.
  const uint8_t* const data = entries.data();
  const uint64_t length = std::min<uint64_t>(entries.size(), kEntryOffsetLimit);
  const std::vector<Probe> probes = length >= kProbedPartSize ? walk_probes(entries, length) : std::vector<Probe>{};
  size_t probe = 0;
  size_t checkpoint = 0;
  uint64_t offset = kFirstEntryOffset;
  uint64_t left = count;
  while (left > 0) {
    while (probe < probes.size()) {
      const std::vector<Probe::Checkpoint>& points = probes[probe].checkpoints;
      while (checkpoint < points.size() && points[checkpoint].offset < offset) ++checkpoint;
      if (checkpoint == points.size()) {  // past this probe's path: it was not on the real one
        ++probe;
        checkpoint = 0;
        continue;
      }
      if (points[checkpoint].offset != offset) break;
      const uint64_t passed = probes[probe].steps - points[checkpoint].steps;
      if (passed >= left) return {};
      left -= passed;
      offset = probes[probe].offset;
      ++probe;
      checkpoint = 0;
    }
    uint64_t size = quick_entry_size(data, length, offset);
    if (size == 0) [[unlikely]] {
      VZ_ASSIGN_OR_RETURN(size, entry_size(entries, offset));
    }
    offset += size;
    --left;
  }
  return {};
}

Result<WordInfoData> read_word_info(std::span<const uint8_t> entries, uint32_t word_pointer, InfoSubset subset) {
  WordInfoData info;
  VZ_RETURN_IF_ERROR(read_word_info_into(entries, word_pointer, subset, info));
  return info;
}

Status read_word_info_into(std::span<const uint8_t> entries, uint32_t word_pointer, InfoSubset subset,
                           WordInfoData& info) {
  const uint64_t offset = entry_offset_of(word_pointer);
  if (offset > entries.size()) {
    return fail(Error::invalid_data_format("invalid word info entry id: " + std::to_string(word_pointer), 0));
  }
  const InfoSubset want = subset.widened();
  reset(info);
  info.subset = want;

  using S = InfoSubset;
  constexpr uint32_t kLists = S::kSplitC | S::kSplitB | S::kSplitA | S::kWordStructure | S::kSynonymGroupIds;
  const uint64_t left = entries.size() - offset;
  if (left >= F::kHeaderSize) {
    const uint8_t* entry = entries.data() + offset;
    const bool lists_fit = F::kHeaderSize + 4 * stored_elements(entry) <= left;
    if (lists_fit && !(want.has(S::kUserData) && entry[F::kHasUserData] == 1)) {
      // Everything wanted lies inside the part (the lists' extent is checked above), so the
      // entry is read in place without bounds checks per value.
      if (want.has(S::kPosId)) info.pos_id = load_le<uint16_t>(entry + F::kPosId);
      if (want.has(S::kSurface)) info.headword = StringPtr::decode(load_le<uint32_t>(entry + F::kHeadword));
      if (want.has(S::kReadingForm)) info.reading_form = StringPtr::decode(load_le<uint32_t>(entry + F::kReadingForm));
      if (want.has(S::kNormalizedForm)) info.normalized_form_word_id = load_le<uint32_t>(entry + F::kNormalizedForm);
      if (want.has(S::kDictionaryForm)) info.dictionary_form_word_id = load_le<uint32_t>(entry + F::kDictionaryForm);
      if (want.has(S::kIndexFormLength)) info.index_form_length = load_le<uint16_t>(entry + F::kIndexFormLength);
      if (!want.has(kLists)) return {};
      const uint8_t* p = entry + F::kHeaderSize;
      read_list_in_place(p, entry[F::kCountC], {}, want.has(S::kSplitC | S::kSplitB | S::kSplitA | S::kWordStructure),
                         info.splits_c);
      read_list_in_place(p, static_cast<int8_t>(entry[F::kCountB]), info.splits_c,
                         want.has(S::kSplitB | S::kSplitA | S::kWordStructure), info.splits_b);
      read_list_in_place(p, static_cast<int8_t>(entry[F::kCountA]), info.splits_b,
                         want.has(S::kSplitA | S::kWordStructure), info.splits_a);
      read_list_in_place(p, static_cast<int8_t>(entry[F::kCountStructure]), info.splits_a,
                         want.has(S::kWordStructure), info.word_structure);
      read_list_in_place(p, entry[F::kCountSynonyms], {}, want.has(S::kSynonymGroupIds), info.synonym_group_ids);
      return {};
    }
  }

  // The same fields in file order through a bounds-checked reader, for entries cut off by the
  // end of the part and for user data.
  ByteReader reader(entries, offset + F::kPosId);
  VZ_ASSIGN_OR_RETURN(const uint16_t pos_id, reader.u16());
  VZ_ASSIGN_OR_RETURN(const uint32_t headword, reader.u32());
  VZ_ASSIGN_OR_RETURN(const uint32_t reading, reader.u32());
  VZ_ASSIGN_OR_RETURN(const uint32_t normalized, reader.u32());
  VZ_ASSIGN_OR_RETURN(const uint32_t dictionary_form, reader.u32());
  VZ_ASSIGN_OR_RETURN(const uint16_t index_form_length, reader.u16());
  VZ_ASSIGN_OR_RETURN(const uint8_t count_c, reader.u8());
  VZ_ASSIGN_OR_RETURN(const int8_t count_b, reader.i8());
  VZ_ASSIGN_OR_RETURN(const int8_t count_a, reader.i8());
  VZ_ASSIGN_OR_RETURN(const int8_t count_structure, reader.i8());
  VZ_ASSIGN_OR_RETURN(const uint8_t count_synonyms, reader.u8());
  VZ_ASSIGN_OR_RETURN(const uint8_t has_user_data, reader.u8());

  if (want.has(InfoSubset::kPosId)) info.pos_id = pos_id;
  if (want.has(InfoSubset::kSurface)) info.headword = StringPtr::decode(headword);
  if (want.has(InfoSubset::kReadingForm)) info.reading_form = StringPtr::decode(reading);
  if (want.has(InfoSubset::kNormalizedForm)) info.normalized_form_word_id = normalized;
  if (want.has(InfoSubset::kDictionaryForm)) info.dictionary_form_word_id = dictionary_form;
  if (want.has(InfoSubset::kIndexFormLength)) info.index_form_length = index_form_length;

  VZ_RETURN_IF_ERROR(read_list(reader, count_c, {}, want.has(S::kSplitC | S::kSplitB | S::kSplitA | S::kWordStructure),
                               info.splits_c));
  VZ_RETURN_IF_ERROR(read_list(reader, count_b, info.splits_c, want.has(S::kSplitB | S::kSplitA | S::kWordStructure),
                               info.splits_b));
  VZ_RETURN_IF_ERROR(read_list(reader, count_a, info.splits_b, want.has(S::kSplitA | S::kWordStructure), info.splits_a));
  VZ_RETURN_IF_ERROR(read_list(reader, count_structure, info.splits_a, want.has(S::kWordStructure), info.word_structure));
  VZ_RETURN_IF_ERROR(read_list(reader, count_synonyms, {}, want.has(S::kSynonymGroupIds), info.synonym_group_ids));

  if (has_user_data == 1 && want.has(S::kUserData)) {
    VZ_ASSIGN_OR_RETURN(info.user_data, reader.utf16_string());
  }
  return {};
}

}  // namespace varezuzad::dic
