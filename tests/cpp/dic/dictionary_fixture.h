// Small writers for hand-made dictionary bytes used by the reader tests: little-endian fields,
// varints, header strings, POS strings, word entries, string pointers, word-id groups, a tiny
// double-array builder and a whole-file assembler (header + named parts).
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "util/unicode.h"

namespace varezuzad::dic::testing {

class Bytes {
 public:
  Bytes& u8(uint8_t v) { data.push_back(v); return *this; }
  Bytes& u16(uint16_t v) { return fixed(v, 2); }
  Bytes& i16(int16_t v) { return fixed(static_cast<uint16_t>(v), 2); }
  Bytes& u32(uint32_t v) { return fixed(v, 4); }
  Bytes& u64(uint64_t v) { return fixed(v, 8); }
  Bytes& varint(uint64_t v) {
    do {
      uint8_t byte = v & 0x7f;
      v >>= 7;
      if (v != 0) byte |= 0x80;
      data.push_back(byte);
    } while (v != 0);
    return *this;
  }
  Bytes& raw(const std::string& s) { data.insert(data.end(), s.begin(), s.end()); return *this; }
  Bytes& raw(const std::vector<uint8_t>& b) { data.insert(data.end(), b.begin(), b.end()); return *this; }
  Bytes& str(const std::string& s) { varint(s.size()); return raw(s); }
  // u16 unit count + UTF-16LE units (the POS and user-data encoding).
  Bytes& utf16(const std::string& s) {
    const std::u16string units = unicode::utf8_to_utf16(s);
    u16(static_cast<uint16_t>(units.size()));
    for (char16_t unit : units) u16(unit);
    return *this;
  }
  Bytes& pad_to(size_t multiple) {
    while (data.size() % multiple != 0) data.push_back(0);
    return *this;
  }
  size_t size() const { return data.size(); }

  std::vector<uint8_t> data;

 private:
  Bytes& fixed(uint64_t v, int width) {
    for (int b = 0; b < width; ++b) data.push_back(static_cast<uint8_t>(v >> (8 * b)));
    return *this;
  }
};

// Header fields with valid defaults (a system dictionary).
struct Header {
  uint64_t version = 1;
  uint64_t compile_time = 1700000000;
  uint64_t unset_cost_flag = 0;
  std::string description = "test";
  std::string signature = "sig";
  std::string reference;
  uint32_t num_indexed_entries = 0;
  uint32_t num_total_entries = 0;
};

struct Part {
  std::string name;
  std::vector<uint8_t> bytes;
};

inline Bytes header_bytes(const Header& h, const std::vector<std::pair<std::string, std::pair<uint64_t, uint64_t>>>& records) {
  Bytes b;
  b.raw(std::string("VelkariBinaryDic")).u64(h.version).u64(h.compile_time).u64(h.unset_cost_flag);
  b.str(h.description).str(h.signature).str(h.reference);
  b.varint(h.num_indexed_entries).varint(h.num_total_entries).varint(records.size());
  for (const auto& [name, range] : records) b.str(name).varint(range.first).varint(range.second);
  return b;
}

// A file: the header padded to 4096 bytes, then every part aligned to `alignment`.
inline std::vector<uint8_t> make_file(const Header& h, const std::vector<Part>& parts, size_t alignment = 8) {
  std::vector<std::pair<std::string, std::pair<uint64_t, uint64_t>>> records;
  Bytes body;
  body.data.assign(4096, 0);
  for (const Part& part : parts) {
    body.pad_to(alignment);
    records.push_back({part.name, {body.size(), part.bytes.size()}});
    body.raw(part.bytes);
  }
  const Bytes header = header_bytes(h, records);
  std::copy(header.data.begin(), header.data.end(), body.data.begin());
  return body.data;
}

// Word entry as written by the builder.
struct Entry {
  int16_t left_id = 0, right_id = 0, cost = 0;
  uint16_t pos_id = 0;
  uint32_t headword = 0, reading = 0;  // packed string pointers
  uint32_t normalized = 0, dictionary_form = 0;
  uint16_t index_form_length = 0;
  std::vector<uint32_t> splits_c;
  std::optional<std::vector<uint32_t>> splits_b, splits_a, word_structure;  // nullopt = same as previous (0xFF)
  std::vector<uint32_t> synonyms;
  std::optional<std::string> user_data;

  std::vector<uint8_t> encode() const {
    Bytes b;
    b.i16(left_id).i16(right_id).i16(cost).u16(pos_id).u32(headword).u32(reading).u32(normalized).u32(dictionary_form);
    b.u16(index_form_length);
    const auto count = [](const std::optional<std::vector<uint32_t>>& list) -> uint8_t {
      return list ? static_cast<uint8_t>(list->size()) : 0xFF;
    };
    b.u8(static_cast<uint8_t>(splits_c.size())).u8(count(splits_b)).u8(count(splits_a)).u8(count(word_structure));
    b.u8(static_cast<uint8_t>(synonyms.size())).u8(user_data ? 1 : 0);
    for (uint32_t v : splits_c) b.u32(v);
    for (const auto* list : {&splits_b, &splits_a, &word_structure}) {
      if (*list) for (uint32_t v : **list) b.u32(v);
    }
    for (uint32_t v : synonyms) b.u32(v);
    if (user_data) b.utf16(*user_data);
    b.pad_to(8);
    return b.data;
  }
};

// Entries part: 32 reserved bytes then the entries; `pointers` receives each word pointer.
inline std::vector<uint8_t> entries_part(const std::vector<Entry>& entries, std::vector<uint32_t>* pointers = nullptr) {
  Bytes b;
  b.data.assign(32, 0);
  for (const Entry& e : entries) {
    if (pointers) pointers->push_back(static_cast<uint32_t>(b.size() / 8));
    b.raw(e.encode());
  }
  return b.data;
}

// Strings part built by appending texts; returns short packed pointers (length <= 19).
class Strings {
 public:
  uint32_t add(const std::string& text) {
    const std::u16string u = unicode::utf8_to_utf16(text);
    const uint32_t offset = static_cast<uint32_t>(units_.size());
    units_ += u;
    return (static_cast<uint32_t>(u.size()) << 27) | offset;
  }
  std::vector<uint8_t> part() const {
    Bytes b;
    for (char16_t u : units_) b.u16(u);
    return b.data;
  }

 private:
  std::u16string units_;
};

// Word-id table: groups appended in order; returns each group's byte offset.
class WordIds {
 public:
  uint32_t add_group(const std::vector<uint32_t>& pointers) {
    const uint32_t offset = static_cast<uint32_t>(bytes_.size());
    bytes_.varint(pointers.size());
    uint32_t previous = 0;
    for (uint32_t p : pointers) {
      bytes_.varint(p - previous);
      previous = p;
    }
    return offset;
  }
  const std::vector<uint8_t>& part() const { return bytes_.data; }

 private:
  Bytes bytes_;
};

// A naive double-array builder for a handful of keys (test sizes only): each node gets a unique
// base where all its labels (0 for the leaf) land on free units.
class TrieBuilder {
 public:
  explicit TrieBuilder(std::map<std::string, uint32_t> keys) : keys_(std::move(keys)) {}

  std::vector<uint32_t> build() {
    units_.assign(1, 0);
    used_.assign(1, true);
    std::vector<std::pair<std::string, uint32_t>> all(keys_.begin(), keys_.end());
    place(0, all, 0);
    return units_;
  }

  static std::vector<uint8_t> to_bytes(const std::vector<uint32_t>& units) {
    Bytes b;
    for (uint32_t u : units) b.u32(u);
    return b.data;
  }

 private:
  void ensure(size_t index) {
    if (index >= units_.size()) {
      units_.resize(index + 1, 0);
      used_.resize(index + 1, false);
    }
  }

  void place(size_t index, const std::vector<std::pair<std::string, uint32_t>>& keys, size_t depth) {
    std::map<uint8_t, std::vector<std::pair<std::string, uint32_t>>> children;
    std::optional<uint32_t> leaf;
    for (const auto& [key, value] : keys) {
      if (key.size() == depth) leaf = value;
      else children[static_cast<uint8_t>(key[depth])].push_back({key, value});
    }
    size_t base = 1;
    while (true) {
      bool ok = !bases_.count(base);
      if (ok && leaf) ok = base >= used_.size() || !used_[base];
      for (const auto& [label, _] : children) {
        const size_t at = base ^ label;
        if (at < used_.size() && used_[at]) ok = false;
      }
      if (ok) break;
      ++base;
    }
    bases_.insert(base);
    ensure(index);
    units_[index] |= static_cast<uint32_t>((index ^ base) << 10);
    if (leaf) {
      ensure(base);
      used_[base] = true;
      units_[base] = 0x80000000u | *leaf;
      units_[index] |= 1u << 8;
    }
    for (const auto& [label, _] : children) {
      ensure(base ^ label);
      used_[base ^ label] = true;
      units_[base ^ label] = label;
    }
    for (const auto& [label, sub] : children) place(base ^ label, sub, depth + 1);
  }

  std::map<std::string, uint32_t> keys_;
  std::vector<uint32_t> units_;
  std::vector<bool> used_;
  std::set<size_t> bases_;
};

// A whole dictionary from words: entries in the given order, one word-id group per key, the
// trie over the keys, strings for headwords and readings.
struct Word {
  std::string key;  // index form; empty = not indexed (still counted as an entry)
  std::string headword;
  std::string reading;
  Entry entry;  // headword/reading pointers are filled in
};

struct DictionarySpec {
  Header header;
  std::optional<std::pair<int16_t, int16_t>> matrix_sizes;  // ConnMatrix part when set
  std::vector<int16_t> costs;                                // matrix costs in file order
  std::vector<std::vector<std::string>> pos;                 // six strings each
  std::vector<Word> words;
  size_t alignment = 8;

  std::vector<Part> parts(std::vector<uint32_t>* pointers_out = nullptr) {
    std::vector<Part> out;
    if (matrix_sizes) {
      Bytes m;
      m.i16(matrix_sizes->first).i16(matrix_sizes->second);
      for (int16_t c : costs) m.i16(c);
      out.push_back({"ConnMatrix", m.data});
    }
    Bytes p;
    p.i16(static_cast<int16_t>(pos.size()));
    for (const auto& entry : pos) for (const auto& field : entry) p.utf16(field);
    out.push_back({"POS", p.data});

    Strings strings;
    std::vector<Entry> entries;
    for (Word& w : words) {
      Entry e = w.entry;
      e.headword = strings.add(w.headword);
      e.reading = strings.add(w.reading);
      e.index_form_length = static_cast<uint16_t>(w.key.size());
      entries.push_back(e);
    }
    std::vector<uint32_t> pointers;
    const auto entry_bytes = entries_part(entries, &pointers);
    std::map<std::string, std::vector<uint32_t>> groups;
    for (size_t i = 0; i < words.size(); ++i) {
      if (!words[i].key.empty()) groups[words[i].key].push_back(pointers[i]);
    }
    WordIds ids;
    std::map<std::string, uint32_t> trie_keys;
    for (const auto& [key, group] : groups) trie_keys[key] = ids.add_group(group);
    out.push_back({"WordPointers", ids.part()});
    out.push_back({"TrieIndex", TrieBuilder::to_bytes(TrieBuilder(trie_keys).build())});
    out.push_back({"Strings", strings.part()});
    out.push_back({"Entries", entry_bytes});
    if (pointers_out) *pointers_out = pointers;
    return out;
  }

  std::vector<uint8_t> file(std::vector<uint32_t>* pointers_out = nullptr) {
    Header h = header;
    uint32_t total = 0;
    for (const Word& w : words) total += w.key.empty() ? 0 : 1;
    if (h.num_total_entries == 0) h.num_total_entries = total;
    if (h.num_indexed_entries == 0) h.num_indexed_entries = total;
    return make_file(h, parts(pointers_out), alignment);
  }
};

inline std::vector<std::string> pos6(const std::string& first) { return {first, "*", "*", "*", "*", "*"}; }

}  // namespace varezuzad::dic::testing
