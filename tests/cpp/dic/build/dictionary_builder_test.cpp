/*
 * Tests for DictionaryBuilder, which compiles a connection matrix and a lexicon CSV into a binary
 * dictionary. build() runs read_conn, read_lexicon, resolve and compile in that order, stops at
 * the first failure, and joins the pieces compile hands to its sink into one file. parse_header
 * then reads the header as the dictionary reader lays it out. The tests check header fields, part
 * offsets, the byte layout of several parts, the report of steps, stage-order errors and
 * validation errors.
 */
#include "dic/build/dictionary_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "dic/build/build_error.h"

namespace varezuzad::build {
namespace {

// Reads the header the way the dictionary reader lays it out.
struct Header {
  std::string magic;
  uint64_t version = 0, compile_time = 0, unset_cost = 0;
  std::string description, signature, reference;
  uint64_t indexed = 0, total = 0;
  std::map<std::string, std::pair<uint64_t, uint64_t>> parts;  // name -> (offset, size)
  std::vector<std::string> order;
};

// The value is little-endian. Reading from the highest byte down and shifting left leaves the
// first byte as the least significant.
uint64_t u64_at(const std::string& b, size_t pos) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[pos + i]);
  return v;
}

// Each byte gives 7 bits, lowest first, and a set high bit means another byte follows. b.at throws
// if the data ends first.
uint64_t varint(const std::string& b, size_t& pos) {
  uint64_t v = 0;
  for (int shift = 0;; shift += 7) {
    const auto byte = static_cast<uint8_t>(b.at(pos++));
    v |= static_cast<uint64_t>(byte & 0x7f) << shift;
    if (!(byte & 0x80)) return v;
  }
}

std::string text(const std::string& b, size_t& pos) {
  const uint64_t n = varint(b, pos);
  std::string t = b.substr(pos, n);
  pos += n;
  return t;
}

// The layout is a 16-byte magic, three u64 values at 16, 24 and 32, then from byte 40 three
// length-prefixed texts. After them come two varint counts and a part count, with one name, offset
// and size per part.
Header parse_header(const std::string& b) {
  Header h;
  h.magic = b.substr(0, 16);
  h.version = u64_at(b, 16);
  h.compile_time = u64_at(b, 24);
  h.unset_cost = u64_at(b, 32);
  size_t pos = 40;
  h.description = text(b, pos);
  h.signature = text(b, pos);
  h.reference = text(b, pos);
  h.indexed = varint(b, pos);
  h.total = varint(b, pos);
  for (uint64_t n = varint(b, pos); n > 0; --n) {
    std::string name = text(b, pos);
    const uint64_t offset = varint(b, pos);
    h.parts[name] = {offset, varint(b, pos)};
    h.order.push_back(name);
  }
  return h;
}

std::string part(const std::string& file, const Header& h, const std::string& name) {
  auto [offset, size] = h.parts.at(name);
  return file.substr(offset, size);
}

// A 2x2 matrix in which only cell (1, 1) is non-zero, with cost -3.
constexpr const char* kMatrix = "2 2\n0 0 0\n1 1 -3\n";

std::string legacy(const std::string& surface, const std::string& left = "1", const std::string& splits = "*",
                   const std::string& extra = "") {
  // A splits value containing a comma is quoted so that it stays one CSV field.
  const std::string s = splits.find(',') == std::string::npos ? splits : "\"" + splits + "\"";
  // Splits A, B and C get `splits`; the word structure stays empty.
  return surface + "," + left + ",1,5," + surface + ",名詞,一般,*,*,*,*,ヨミ,*,*,C," + s + "," + s + ",*,*," + s +
         extra + "\n";
}

struct Built {
  DictionaryBuilder builder = DictionaryBuilder::system_builder();
  Status status;
  std::string file;
  Header header;
};

std::unique_ptr<Built> build(const std::string& lexicon, const std::string& description = "") {
  auto b = std::make_unique<Built>();
  b->builder.set_description(description);
  // A fixed compile time makes the header's compile_time predictable.
  b->builder.set_compile_time(1700000000, 5);
  b->status = b->builder.read_conn(DataSource::memory(kMatrix));
  if (b->status) {
    auto rows = b->builder.read_lexicon(DataSource::memory(lexicon));
    if (!rows) b->status = fail(rows.error());
  }
  if (b->status) {
    auto resolved = b->builder.resolve();
    if (!resolved) b->status = fail(resolved.error());
  }
  if (b->status) {
    // compile delivers the file as a list of pieces per call. Concatenating them in order gives
    // the whole file.
    b->status = b->builder.compile([&](std::span<const std::string_view> pieces) -> Status {
      for (std::string_view piece : pieces) b->file += piece;
      return {};
    });
  }
  if (b->status) b->header = parse_header(b->file);
  return b;
}

TEST(DictionaryBuilderTest, OneRowSystemDictionaryLayout) {
  auto b = build(legacy("東京"), "abc");
  ASSERT_TRUE(b->status) << b->status.error().display();
  const Header& h = b->header;
  EXPECT_EQ(h.magic, "VelkariBinaryDic");
  EXPECT_EQ(h.version, 1u);
  EXPECT_EQ(h.compile_time, 1700000000u);
  EXPECT_EQ(h.unset_cost, 0u);
  EXPECT_EQ(h.description, "abc");
  EXPECT_EQ(h.signature.size(), 23u);
  // The suffix depends on the description alone: make_signature(0, "abc") in SignatureFormat gives
  // the same "-00017862" with a different time.
  EXPECT_EQ(h.signature.substr(14), "-00017862");
  EXPECT_EQ(h.reference, "");
  EXPECT_EQ(h.indexed, 1u);
  EXPECT_EQ(h.total, 1u);
  EXPECT_EQ(h.order, (std::vector<std::string>{"ConnMatrix", "POS", "WordPointers", "TrieIndex", "Strings",
                                               "Entries", "ReferenceIdTable"}));
  // Each part starts on a 4096-byte boundary in the order listed, and the file ends right after
  // the last part: 28672 + 1 bytes.
  const std::pair<uint64_t, uint64_t> expected[] = {{4096, 12}, {8192, 0}, {12288, 0}, {16384, 0},
                                                    {20480, 0}, {24576, 64}, {28672, 1}};
  for (size_t i = 0; i < h.order.size(); ++i) {
    EXPECT_EQ(h.parts.at(h.order[i]).first, expected[i].first) << h.order[i];
    if (expected[i].second != 0) {
      EXPECT_EQ(h.parts.at(h.order[i]).second, expected[i].second) << h.order[i];
    }
  }
  EXPECT_EQ(b->file.size(), 28672u + 1);
  // Matrix as read: sizes then costs (cell (1, 1) at index 3).
  EXPECT_EQ(part(b->file, h, "ConnMatrix"), std::string("\x02\x00\x02\x00\x00\x00\x00\x00\x00\x00\xfd\xff", 12));
  // One POS of six UTF-16 texts.
  const std::string pos = part(b->file, h, "POS");
  EXPECT_EQ(pos.substr(0, 6), std::string("\x01\x00\x02\x00\x0d\x54", 6));  // count 1, "名詞" (U+540D)
  // One group: count 1, delta 4.
  EXPECT_EQ(part(b->file, h, "WordPointers"), std::string("\x01\x04", 2));
  // Entry: ids, cost, POS 0, headword at 0 (2 units), reading after it.
  const std::string entry = part(b->file, h, "Entries").substr(32);
  // Left id 1, right id 1, cost 5 and POS id 0, each as a u16.
  EXPECT_EQ(entry.substr(0, 8), std::string("\x01\x00\x01\x00\x05\x00\x00\x00", 8));
  EXPECT_EQ(entry.substr(8, 8), std::string("\x02\x00\x00\x10\x00\x00\x00\x10", 8));
  EXPECT_EQ(entry.substr(16, 8), std::string("\x04\x00\x00\x00\x04\x00\x00\x00", 8));  // own forms
  EXPECT_EQ(entry.substr(24, 8), std::string("\x06\x00\x00\xff\xff\xff\x00\x00", 8));  // 6 bytes, empty lists
  // Equal lengths are ordered by UTF-8 bytes: ヨミ, then 東京.
  EXPECT_EQ(part(b->file, h, "Strings"), std::string("\xe8\x30\xdf\x30\x71\x67\xac\x4e", 8));
  // The report: matrix, lexicon, resolution, then every part written.
  std::vector<std::pair<std::string, uint64_t>> steps;
  for (const BuildStep& step : b->builder.report()) steps.emplace_back(step.name, step.size);
  // The matrix step reports its 4 cells and the lexicon step its 1 row. Each memory source is
  // named with its byte count, and each later step with the bytes it wrote.
  EXPECT_EQ(steps, (std::vector<std::pair<std::string, uint64_t>>{
                       {"memory (17 bytes)", 4}, {"memory (" + std::to_string(legacy("東京").size()) + " bytes)", 1},
                       {"resolve", 0}, {"conn_matrix", 12}, {"pos_table", h.parts.at("POS").second},
                       {"word_id table", 2}, {"trie", h.parts.at("TrieIndex").second},
                       {"strings", 8}, {"entries", 64}, {"reference_id_table", 1}}));
}

TEST(DictionaryBuilderTest, SameIndexFormFormsOneGroupAndNegativeLeftIdsAreNotIndexed) {
  // Pointers 4, 8 (32-byte entries), 12, then 16 with left id -1.
  auto b = build(legacy("東京") + legacy("東京") + legacy("東京") + legacy("京都", "-1") + legacy("東", "0"));
  ASSERT_TRUE(b->status) << b->status.error().display();
  EXPECT_EQ(b->header.indexed, 4u);
  EXPECT_EQ(b->header.total, 5u);
  // Groups: 東京 (3: 4, 4, 4), 東 (1: 20), then the non-indexed group (1: 16).
  EXPECT_EQ(part(b->file, b->header, "WordPointers"), std::string("\x03\x04\x04\x04\x01\x14\x01\x10", 8));
}

TEST(DictionaryBuilderTest, SharedSplitListsAreWrittenOnce) {
  // Splits A, B and C of the third row all hold "0/1", which refers to the first two rows.
  auto b = build(legacy("東京") + legacy("京都") + legacy("東京京都", "1", "0/1"));
  ASSERT_TRUE(b->status) << b->status.error().display();
  const std::string entries = part(b->file, b->header, "Entries");
  const std::string third = entries.substr(32 + 32 + 32);
  EXPECT_EQ(third.substr(26, 6), std::string("\x02\xff\xff\x00\x00\x00", 6));
  EXPECT_EQ(third.substr(32, 8), std::string("\x04\x00\x00\x00\x08\x00\x00\x00", 8));
  // Only the third entry is 8 bytes longer, holding one list of pointers 4 and 8. The three splits
  // share it instead of each writing a copy.
  EXPECT_EQ(entries.size(), 32u + 32 + 32 + 40);
}

TEST(DictionaryBuilderTest, ReferenceIdTableListsIndexedEntries) {
  auto b = build(legacy("東京", "1", "*", ",,,r1") + legacy("京都", "1", "*", ",,,r2"));
  ASSERT_TRUE(b->status) << b->status.error().display();
  // The table holds a count of 2, then for each indexed entry its pointer (4, 8) and its reference
  // as length-prefixed text.
  EXPECT_EQ(part(b->file, b->header, "ReferenceIdTable"), std::string("\x02\x04\x02r1\x08\x02r2", 9));
}

TEST(DictionaryBuilderTest, StagesRunInOrder) {
  // Every stage-order error has subkind InvalidBuilderState, and its display text names the rule
  // that was broken.
  auto state = [](const Error& e) {
    EXPECT_EQ(e.subkind(), static_cast<int>(BuildErrorKind::InvalidBuilderState));
    return e.display();
  };
  auto builder = DictionaryBuilder::system_builder();
  const auto sink = [](std::span<const std::string_view>) -> Status { return {}; };
  EXPECT_EQ(state(builder.resolve().error()), ":0\tresolve() must be called after reading lexicon");
  EXPECT_EQ(state(builder.compile(sink).error()), ":0\tcompile() must be called after resolve()");
  ASSERT_TRUE(builder.read_lexicon(DataSource::memory(legacy("東京"))));
  EXPECT_EQ(state(builder.read_conn(DataSource::memory(kMatrix)).error()),
            ":0\tread_conn() must be called before reading lexicon or resolving");
  ASSERT_TRUE(builder.resolve());
  EXPECT_EQ(state(builder.resolve().error()), ":0\tresolve() cannot be called more than once");
  EXPECT_EQ(state(builder.read_lexicon(DataSource::memory(legacy("東京"))).error()),
            ":0\tread_lexicon() must be called before resolve()");
}

// Only the size line "4 3" is read, so the left id must stay below 3 and the right id below 4. Ids
// of -1 pass the check.
TEST(DictionaryBuilderTest, MatrixBoundsEachIdByTheDimensionItIndexes) {
  // "4 3": rows of 4 costs (right ids 0..3 of a preceding word), 3 rows (left ids 0..2 of a
  // following word). A square check would refuse right id 3 and let left id 3 through.
  const auto with_ids = [](const std::string& left, const std::string& right) {
    return "東京," + left + "," + right + ",5,東京,名詞,一般,*,*,*,*,ヨミ,*,*,C,*,*,*\n";
  };
  const struct {
    std::string left, right, error;
  } cases[] = {
      {"2", "3", ""},
      {"-1", "-1", ""},
      {"3", "0", ":1\tThe actual size of left_id 3 was larger than expected 3"},
      {"0", "4", ":1\tThe actual size of right_id 4 was larger than expected 4"},
  };
  for (const auto& c : cases) {
    auto builder = DictionaryBuilder::system_builder();
    ASSERT_TRUE(builder.read_conn(DataSource::memory("4 3\n")));
    auto read = builder.read_lexicon(DataSource::memory(with_ids(c.left, c.right)));
    EXPECT_EQ(read ? "" : read.error().display(), c.error) << c.left << " " << c.right;
  }
}

TEST(DictionaryBuilderTest, CompileFailures) {
  // 4100 bytes exceed the 4096-byte limit for the description. Compile fails before anything
  // reaches the sink.
  auto long_description = build(legacy("東京"), std::string(4100, 'd'));
  ASSERT_FALSE(long_description->status);
  EXPECT_EQ(long_description->status.error().display().substr(0, 20), ":0\tThe actual size 4");
  EXPECT_TRUE(long_description->status.error().display().ends_with("was larger than expected 4096"));
  EXPECT_TRUE(long_description->file.empty());  // nothing written

  // The 6 UTF-8 bytes of ヨミ are replaced by a 4115-byte reading, which the string store rejects.
  auto too_long_reading = build(legacy("東京").replace(legacy("東京").find("ヨミ"), 6, std::string(4115, 'a')));
  ASSERT_FALSE(too_long_reading->status);
  EXPECT_EQ(too_long_reading->status.error().display(),
            "<string store>:0\tInvalid string pointer during dictionary compilation: length=4115, offset=0, "
            "alignment=13");

  auto builder = DictionaryBuilder::system_builder();
  // A compile time of -1 passes until compile(), which rejects times before the UNIX epoch.
  builder.set_compile_time(-1, 0);
  ASSERT_TRUE(builder.read_lexicon(DataSource::memory(legacy("東京"))));
  ASSERT_TRUE(builder.resolve());
  auto early = builder.compile([](std::span<const std::string_view>) -> Status { return {}; });
  ASSERT_FALSE(early);
  EXPECT_EQ(early.error().display(), ":0\tDictionary compile time must not be earlier than UNIX_EPOCH");
}

TEST(DictionaryBuilderTest, SourcesFromFiles) {
  auto builder = DictionaryBuilder::system_builder();
  auto missing = builder.read_conn(DataSource::file("/nonexistent/matrix.def"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().display(), "IO Error: No such file or directory");
  const std::string path = ::testing::TempDir() + "/builder_lex.csv";
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  const std::string csv = legacy("東京") + legacy("x", "y");
  std::fwrite(csv.data(), 1, csv.size(), f);
  std::fclose(f);
  auto rows = builder.read_lexicon(DataSource::file(path));
  ASSERT_FALSE(rows);
  EXPECT_EQ(rows.error().display(), path + ":2\tInvalid i16 literal y");
}

TEST(DictionaryBuilderTest, SignatureFormat) {
  // The signature is always 23 characters. With time 0 and an empty description, its last 9 are
  // "-00000000".
  const std::string s = DictionaryBuilder::make_signature(0, "");
  ASSERT_EQ(s.size(), 23u);
  EXPECT_EQ(s.substr(14), "-00000000");
  EXPECT_EQ(DictionaryBuilder::make_signature(0, "abc").substr(14), "-00017862");
}

}  // namespace
}  // namespace varezuzad::build
