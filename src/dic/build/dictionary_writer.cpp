// DictionaryBuilder::compile: lays out and writes the binary dictionary file.
//
// The file is a 4096-byte header followed by the parts ConnMatrix (system only), POS,
// WordPointers, TrieIndex, Strings, Entries and ReferenceIdTable, each starting at a
// multiple of 4096. Everything is assembled in memory and handed to the writer in one call.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "dic/build/build_error.h"
#include "dic/build/dictionary_builder.h"
#include "dic/build/double_array_builder.h"
#include "dic/build/lexicon/string_store.h"
#include "dic/format/codec.h"
#include "dic/format/description.h"
#include "dic/format/entry_header.h"
#include "dic/format/word_id_group.h"
#include "util/unicode.h"

namespace varezuzad::build {
namespace {

void pad(std::string& out) {
  out.resize((out.size() + dic::kPartAlignment - 1) / dic::kPartAlignment * dic::kPartAlignment, '\0');
}

}  // namespace

Status DictionaryBuilder::compile(const ByteWriter& writer) {
  if (user_) {
    signature_.clear();
  } else if (signature_.empty()) {
    signature_ = make_signature(compile_seconds_, description_);
  }
  if (stage_ != Stage::Resolved) return fail(state_error("compile() must be called after resolve()"));

  using Clock = std::chrono::steady_clock;
  std::string file(dic::kHeaderAreaSize, '\0');
  std::vector<dic::PartRecord> parts;
  auto begin_part = [&](std::string_view) {
    pad(file);
    return Clock::now();
  };
  auto end_part = [&](const char* name, const char* step, size_t start, Clock::time_point started) {
    parts.push_back({name, start, file.size() - start});
    record(step, file.size() - start, started);
  };

  if (!user_) {
    auto started = begin_part("conn_matrix");
    const size_t start = file.size();
    if (matrix_.left_size < 0) return fail(cause::invalid_conn_size("left", matrix_.left_size).at("<connection>", 0));
    if (matrix_.right_size < 0) return fail(cause::invalid_conn_size("right", matrix_.right_size).at("<connection>", 0));
    append_le<int16_t>(file, matrix_.left_size);
    append_le<int16_t>(file, matrix_.right_size);
    file.append(reinterpret_cast<const char*>(matrix_.costs.data()), matrix_.costs.size());
    end_part("ConnMatrix", "conn_matrix", start, started);
  }

  {
    auto started = begin_part("pos_table");
    const size_t start = file.size();
    const PosTable& table = collector_.pos_table;
    append_le<int16_t>(file, static_cast<int16_t>(table.size() - inherited_pos_));
    for (size_t id = inherited_pos_; id < table.size(); ++id) {
      for (const std::string& text : table[id]) {
        if (!dic::append_utf16_text(file, text)) {
          return fail(cause::invalid_size(static_cast<int64_t>(unicode::utf16_length(text)), 32767)
                          .at("<pos-table>", id - inherited_pos_));
        }
      }
    }
    end_part("POS", "pos_table", start, started);
  }

  // Index groups: indexed entries by index form, in order of first appearance; entries
  // with a negative left id go to one trailing group that no key points to.
  const std::vector<RawEntry>& raw = collector_.entries;
  const std::vector<ResolvedEntry>& resolved = resolution_.entries;
  std::vector<std::string_view> group_keys;
  std::vector<std::vector<uint32_t>> groups;
  std::unordered_map<std::string_view, size_t> group_of;
  std::vector<uint32_t> non_indexed;
  for (const ResolvedEntry& entry : resolved) {
    if (entry.synthesized()) continue;
    const RawEntry& source = raw[entry.source];
    const uint32_t pointer = entry.pointer & 0x0fffffffu;
    if (source.left_id >= 0) {
      auto [it, added] = group_of.emplace(source.index_form, groups.size());
      if (added) {
        group_keys.push_back(source.index_form);
        groups.emplace_back();
      }
      groups[it->second].push_back(pointer);
    } else if (!source.index_form.empty()) {
      non_indexed.push_back(pointer);
    }
  }

  std::string word_ids;
  word_ids.reserve(groups.size() * 13);
  std::vector<TrieKey> keys;
  keys.reserve(groups.size());
  for (size_t g = 0; g < groups.size(); ++g) {
    keys.push_back({group_keys[g], static_cast<uint32_t>(word_ids.size())});
    dic::append_word_id_group(word_ids, groups[g]);
  }
  if (!non_indexed.empty()) dic::append_word_id_group(word_ids, non_indexed);

  std::sort(keys.begin(), keys.end(), [](const TrieKey& a, const TrieKey& b) { return a.key < b.key; });
  std::optional<std::vector<uint32_t>> trie = build_double_array(keys);
  if (!trie) return fail(cause::trie_build_failure().at("<trie>", 0));

  std::unordered_set<std::string> needed;
  needed.reserve(resolved.size() * 2);
  for (const ResolvedEntry& entry : resolved) {
    const EntryView view{raw[entry.source], entry};
    needed.insert(view.headword());
    needed.insert(raw[entry.source].reading_form);
  }
  StringStore strings;
  if (auto laid_out = strings.layout(std::move(needed)); !laid_out) return fail(laid_out.error().at("<string store>", 0));

  {
    auto started = begin_part("word_id table");
    const size_t start = file.size();
    file += word_ids;
    end_part("WordPointers", "word_id table", start, started);
  }
  {
    auto started = begin_part("trie");
    const size_t start = file.size();
    for (uint32_t unit : *trie) {
      append_le<uint32_t>(file, unit);
    }
    end_part("TrieIndex", "trie", start, started);
  }
  {
    auto started = begin_part("strings");
    const size_t start = file.size();
    dic::append_utf16_units(file, strings.units());
    end_part("Strings", "strings", start, started);
  }
  {
    auto started = begin_part("entries");
    const size_t start = file.size();
    file.append(dic::kFirstEntryOffset, '\0');
    for (size_t i = 0; i < resolved.size(); ++i) {
      const EntryView view{raw[resolved[i].source], resolved[i]};
      VZ_RETURN_IF_ERROR(encode_entry(view, strings, i, file));
    }
    end_part("Entries", "entries", start, started);
  }
  {
    auto started = begin_part("reference_id_table");
    const size_t start = file.size();
    std::string records;
    uint64_t count = 0;
    uint64_t offset = dic::kFirstEntryOffset;
    for (const ResolvedEntry& entry : resolved) {
      const RawEntry& source = raw[entry.source];
      if (!entry.synthesized() && !source.index_form.empty() && source.reference_id) {
        dic::append_varint(records, offset / 8);
        dic::append_varint(records, source.reference_id->size());
        records += *source.reference_id;
        ++count;
      }
      offset += entry_size(source);
    }
    dic::append_varint(file, count);
    file += records;
    end_part("ReferenceIdTable", "reference_id_table", start, started);
  }

  // Header.
  if (compile_seconds_ < 0) return fail(cause::invalid_compile_time().at("", 0));
  dic::Description header;
  header.compile_time = std::chrono::sys_seconds(std::chrono::seconds(compile_seconds_));
  bool unset_cost = false;
  for (const ResolvedEntry& entry : resolved) {
    const EntryView view{raw[entry.source], entry};
    unset_cost = unset_cost || view.cost() == dic::kOpenCost;
    if (view.index_form().empty()) continue;
    ++header.num_total_entries;
    header.num_indexed_entries += view.left_id() >= 0;
  }
  header.unset_cost_flag = unset_cost ? 1 : 0;
  for (const std::string* text : {&description_, &signature_, &reference_}) {
    if (text->size() > 0xffffffffULL) {
      return fail(cause::invalid_size(static_cast<int64_t>(text->size()), 0xffffffffLL).at("", 0));
    }
  }
  header.description = description_;
  header.signature = signature_;
  header.reference = reference_;
  header.parts = std::move(parts);
  const std::string encoded = dic::encode_description(header);
  if (encoded.size() > dic::kHeaderAreaSize) {
    return fail(cause::invalid_size(static_cast<int64_t>(encoded.size()), dic::kHeaderAreaSize).at("", 0));
  }
  std::copy(encoded.begin(), encoded.end(), file.begin());
  return writer(file);
}

}  // namespace varezuzad::build
