/*
 * Tests loading whole dictionary files built by the fixture. Spec bytes are wrapped in a
 * DictionaryFile and loaded as a system, user or generic dictionary, then read back through the
 * header, grammar, lexicon lookup and word info. Other tests check that loading fails with exact
 * error texts on the wrong dictionary kind, a missing or out-of-range part, a corrupt entry or a
 * short matrix. A reference id table keeps the later of two records for one id. The last test uses
 * real files: a missing path gives an IO error, a written file maps back byte for byte, and an
 * empty file opens but fails to parse.
 */
#include "dic/loaded_dictionary.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "dic/dictionary_fixture.h"
#include "dic/format/string_ptr.h"

namespace varezuzad::dic {
namespace {

using testing::DictionarySpec;
using testing::Part;

// Builds a system dictionary spec with a 2×2 connection matrix, two POS and two words sharing one
// entry; alignment is passed through to the fixture, and the test runs it at 8 and at 1.
DictionarySpec system_spec(size_t alignment = 8) {
  DictionarySpec spec;
  spec.alignment = alignment;
  spec.matrix_sizes = {{2, 2}};
  // Four costs fill the 2×2 matrix, so cost (1, 1) sits at index 1 * 2 + 1 = 3 and reads back as 3
  // whichever way the rows are laid out.
  spec.costs = {0, 1, 2, 3};
  spec.pos = {testing::pos6("名詞"), testing::pos6("動詞")};
  testing::Entry e;
  e.left_id = 1;
  e.right_id = 1;
  e.cost = 100;
  e.pos_id = 1;
  // All three lists are set to empty vectors rather than left as nullopt, which the word-info
  // tests use for a list that repeats the one before it.
  e.splits_b = e.splits_a = e.word_structure = std::vector<uint32_t>{};
  spec.words = {{"東京", "東京", "トウキョウ", e}, {"京都", "京都", "キョウト", e}};
  return spec;
}

// Takes the bytes by value and moves them into the file object, so callers can pass a temporary.
std::shared_ptr<const DictionaryFile> file_of(std::vector<uint8_t> bytes) { return DictionaryFile::from_bytes(std::move(bytes)); }

TEST(LoadedDictionaryTest, LoadsSystemDictionary) {
  for (size_t alignment : {size_t{8}, size_t{1}}) {  // unaligned parts are copied, not misread
    auto spec = system_spec(alignment);
    std::vector<uint32_t> pointers;
    // The fixture reports each word's entry pointer in word order; these are the word ids the
    // lexicon must return.
    const auto bytes = spec.file(&pointers);
    const auto d = load_system_dictionary(file_of(bytes));
    ASSERT_TRUE(d) << d.error().display();
    EXPECT_EQ(d->description.signature, "sig");
    EXPECT_EQ(d->grammar.pos_count(), 2u);
    EXPECT_EQ(d->grammar.pos(1)[0], "動詞");
    EXPECT_EQ(d->grammar.connect_cost(1, 1), 3);
    const std::string input = "東京都";
    // Prefix lookup from byte 0 of 東京都: 東京 is six UTF-8 bytes, so there is one match ending at 6.
    // 京都 starts at byte 3 and is not a prefix, hence the second next() yields false.
    auto lookup = d->lexicon.prefix_lookup({reinterpret_cast<const uint8_t*>(input.data()), input.size()}, 0);
    LexiconMatch match;
    ASSERT_TRUE(lookup.next(match).value());
    EXPECT_EQ(match.word_id, pointers[0]);
    EXPECT_EQ(match.end, 6u);
    EXPECT_FALSE(lookup.next(match).value());
    // WordParam is left id, right id and cost, as set on the shared entry.
    EXPECT_EQ(d->lexicon.word_params(pointers[1]), (WordParam{1, 1, 100}));
    const auto info = d->lexicon.read_word_info(pointers[1], InfoSubset{}).value();
    EXPECT_EQ(read_string(d->lexicon.strings(), info.reading_form).value(), "キョウト");
    // The spec writes no ReferenceIdTable part, and loading one then yields an empty map rather
    // than an error.
    EXPECT_TRUE(load_reference_id_table(bytes, d->description).value().empty());
  }
}

TEST(LoadedDictionaryTest, KindChecks) {
  // A user dictionary drops the matrix, clears the signature and names the system signature as its
  // reference; each loader must reject the other kind with a header version error.
  auto user = system_spec();
  user.matrix_sizes.reset();
  user.header.signature = "";
  user.header.reference = "sig";
  const auto as_system = load_system_dictionary(file_of(user.file()));
  ASSERT_FALSE(as_system);
  EXPECT_EQ(as_system.error().display(), "Invalid header: Invalid system dictionary version");
  EXPECT_TRUE(load_user_dictionary(file_of(user.file())));

  const auto as_user = load_user_dictionary(file_of(system_spec().file()));
  ASSERT_FALSE(as_user);
  EXPECT_EQ(as_user.error().display(), "Invalid header: Invalid user dictionary version");
}

// A file holding exactly `parts` under `header`.
std::vector<uint8_t> with_parts(std::vector<Part> parts, const testing::Header& header) {
  return testing::make_file(header, parts);
}

TEST(LoadedDictionaryTest, PartTableFailures) {
  auto spec = system_spec();
  const testing::Header header = [&] {
    testing::Header h = spec.header;
    // Both entry counts are set to the spec's two words.
    h.num_total_entries = h.num_indexed_entries = 2;
    return h;
  }();
  // The checks below rely on the part order: the matrix comes first and Entries last.
  const auto parts = spec.parts();

  std::vector<Part> no_pos;
  for (const Part& p : parts) if (p.name != "POS") no_pos.push_back(p);
  EXPECT_EQ(load_dictionary(file_of(with_parts(no_pos, header))).error().display(),
            "Invalid description: Dictionary part not found: POS");

  // The last part (Entries) ends exactly at the end of the file; one more byte is out of range.
  auto exact = with_parts(parts, header);
  ASSERT_TRUE(load_dictionary(file_of(exact)));
  const size_t entries_size = parts.back().bytes.size();
  // Entries is the last part and fills the file's tail, so its offset is the file size minus its
  // size; the error prints that range as start..end.
  const size_t entries_offset = exact.size() - entries_size;
  exact.pop_back();
  const auto over = load_dictionary(file_of(exact));
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().display(), "Invalid description: Dictionary part out of range: " +
                                        std::to_string(entries_offset) + ".." +
                                        std::to_string(entries_offset + entries_size));

  // A bad entry aborts loading; so does a short matrix.
  auto bad_entries = parts;
  // Entries begin at byte 32 of the part, and byte 31 of an entry is its user-data flag; 7 is not
  // an accepted value, so the load-time walk fails at offset 32.
  bad_entries.back().bytes[32 + 31] = 7;
  EXPECT_EQ(load_dictionary(file_of(with_parts(bad_entries, header))).error().display(),
            "failed to load word info entry size at byte offset 32");
  auto short_matrix = parts;
  // One byte short of the four costs is enough to reject the grammar.
  short_matrix.front().bytes.pop_back();
  EXPECT_EQ(load_dictionary(file_of(with_parts(short_matrix, header))).error().display(),
            "connection matrix: Invalid grammar");
}

TEST(LoadedDictionaryTest, ReferenceIdTableLaterRecordWins) {
  auto spec = system_spec();
  auto parts = spec.parts();
  testing::Bytes table;
  // A varint record count of 3, then id and string pairs: 4 "first", 8 "other", 4 "second". Id 4
  // appears twice, so the map holds 2 entries and keeps the later string.
  table.varint(3).varint(4).str("first").varint(8).str("other").varint(4).str("second");
  parts.push_back({"ReferenceIdTable", table.data});
  testing::Header h = spec.header;
  h.num_total_entries = 2;
  const auto bytes = testing::make_file(h, parts);
  const auto d = parse_description(bytes).value();
  const auto map = load_reference_id_table(bytes, d);
  ASSERT_TRUE(map) << map.error().display();
  EXPECT_EQ(map->size(), 2u);
  EXPECT_EQ(map->at(4), "second");
  EXPECT_EQ(map->at(8), "other");

  parts.back().bytes.pop_back();  // truncate the last string
  const auto truncated = testing::make_file(h, parts);
  EXPECT_EQ(load_reference_id_table(truncated, parse_description(truncated).value()).error().kind(),
            ErrorKind::BinaryParseError);
}

TEST(DictionaryFileTest, MapsFilesAndReportsIoErrors) {
  const auto missing = open_dictionary_file("/nonexistent/dir/system.dic");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), ErrorKind::Io);
  EXPECT_EQ(missing.error().display(), "IO Error: No such file or directory");

  const std::string path = ::testing::TempDir() + "/reader_test_system.dic";
  const auto bytes = system_spec().file();
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  const auto file = open_dictionary_file(path);
  ASSERT_TRUE(file) << file.error().display();
  EXPECT_EQ(std::vector<uint8_t>((*file)->bytes().begin(), (*file)->bytes().end()), bytes);
  auto d = load_system_dictionary(*file);
  ASSERT_TRUE(d);
  EXPECT_TRUE(d->grammar.matrix()->costs().is_borrowed());  // page-aligned mapping, aligned part
  ASSERT_TRUE(d->grammar.set_connect_cost(0, 0, 99));        // a private copy; the file is untouched
  std::remove(path.c_str());

  const std::string empty_path = ::testing::TempDir() + "/reader_test_empty.dic";
  { std::ofstream out(empty_path, std::ios::binary); }
  const auto empty = open_dictionary_file(empty_path);
  ASSERT_TRUE(empty);
  // An empty file opens and maps as zero bytes; the failure comes only at parsing, as a
  // BinaryParseError.
  EXPECT_EQ((*empty)->size(), 0u);
  EXPECT_EQ(load_dictionary(*empty).error().kind(), ErrorKind::BinaryParseError);
  std::remove(empty_path.c_str());
}

}  // namespace
}  // namespace varezuzad::dic
