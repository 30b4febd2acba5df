/*
 * Checks that parse_description reads every header field and named part record from fixture bytes,
 * and that encode_description writes exactly those bytes. It also checks which legacy, foreign,
 * short or wrong-version inputs are refused, and with which message. find_part turns a DictPart
 * into a byte range ending at offset plus size. It takes the first record with that name and
 * checks the end against the file size it is given.
 */
#include "dic/format/description.h"

#include <gtest/gtest.h>

#include "dic/dictionary_fixture.h"

namespace varezuzad::dic {
namespace {

using testing::Bytes;
using testing::Header;

TEST(DescriptionTest, ParsesEveryHeaderField) {
  Header h;
  h.compile_time = 1234567890;
  h.unset_cost_flag = 1;
  h.description = "説明";
  h.signature = "";
  h.reference = "20240101-00000000";
  h.num_indexed_entries = 300;
  h.num_total_entries = 70000;
  const Bytes bytes = testing::header_bytes(h, {{"POS", {4096, 10}}, {"POS", {8192, 20}}, {"Entries", {0, 0}}});
  const auto d = parse_description(bytes.data);
  ASSERT_TRUE(d) << d.error().display();
  EXPECT_EQ(d->compile_time.time_since_epoch().count(), 1234567890);
  EXPECT_EQ(d->unset_cost_flag, 1u);
  EXPECT_EQ(d->description, "説明");
  EXPECT_EQ(d->signature, "");
  EXPECT_EQ(d->reference, "20240101-00000000");
  EXPECT_EQ(d->num_indexed_entries, 300u);
  EXPECT_EQ(d->num_total_entries, 70000u);
  ASSERT_EQ(d->parts.size(), 3u);
  // Two records with one name: the first wins.
  const auto pos = find_part(*d, DictPart::Pos, 1u << 20);
  ASSERT_TRUE(pos);
  // 4096 + 10: the second value is the end offset, not the size.
  EXPECT_EQ(*pos, (std::pair<uint64_t, uint64_t>{4096, 4106}));
}

TEST(DescriptionTest, EncodingIsTheInverseOfParsing) {
  Description d;
  d.description = "説明";
  d.signature = "20240101000000-00017862";
  d.reference = "";
  // The Entries offset is wider than 32 bits, which shows that offsets stay 64-bit through
  // encoding and parsing.
  d.parts = {{"ConnMatrix", 4096, 12}, {"POS", 8192, 2}, {"Entries", 0x123456789, 0}};
  d.compile_time = std::chrono::sys_seconds(std::chrono::seconds(1700000000));
  d.unset_cost_flag = 1;
  d.num_total_entries = 70000;
  d.num_indexed_entries = 300;
  const std::string encoded = encode_description(d);
  // The same bytes the reader's tests are built from.
  Header h;
  h.compile_time = 1700000000;
  h.unset_cost_flag = 1;
  h.description = d.description;
  h.signature = d.signature;
  h.reference = d.reference;
  h.num_indexed_entries = 300;
  h.num_total_entries = 70000;
  const Bytes expected =
      testing::header_bytes(h, {{"ConnMatrix", {4096, 12}}, {"POS", {8192, 2}}, {"Entries", {0x123456789, 0}}});
  // Byte-for-byte equality with the fixture, so a change in field order or width fails here before
  // the parse checks below.
  EXPECT_EQ(std::vector<uint8_t>(encoded.begin(), encoded.end()), expected.data);

  const auto parsed = parse_description({reinterpret_cast<const uint8_t*>(encoded.data()), encoded.size()});
  ASSERT_TRUE(parsed) << parsed.error().display();
  EXPECT_EQ(parsed->description, d.description);
  EXPECT_EQ(parsed->signature, d.signature);
  EXPECT_EQ(parsed->compile_time, d.compile_time);
  EXPECT_EQ(parsed->num_total_entries, 70000u);
  ASSERT_EQ(parsed->parts.size(), 3u);
  EXPECT_EQ(parsed->parts[2].offset, 0x123456789u);
}

// Writes v as eight little-endian bytes, then zero-pads to total bytes, so an input can start with
// a chosen 64-bit value.
std::vector<uint8_t> le64(uint64_t v, size_t total) {
  Bytes b;
  b.u64(v);
  b.data.resize(total, 0);
  return b.data;
}

TEST(DescriptionTest, RefusesLegacyForeignAndShortFiles) {
  struct Case {
    std::vector<uint8_t> bytes;
    std::string display;
  };
  std::vector<uint8_t> bad_magic(64, 'x');
  Bytes version2;
  // The magic bytes followed by version 2, which the parser names in its error.
  version2.raw(std::string("VelkariBinaryDic")).u64(2);
  Bytes truncated_strings;
  // Valid magic and version 1, then two zero u64 fields, then a varint length of 10 with only
  // three bytes left.
  truncated_strings.raw(std::string("VelkariBinaryDic")).u64(1).u64(0).u64(0).varint(10).raw(std::string("abc"));
  // The first two values are reported as the legacy version before any length check, so even 8
  // bytes give that error. Other inputs fall to the magic check, or to TruncatedInput when too
  // short for the magic and version.
  const Case cases[] = {
      {le64(0x7366d3f18bd111e7, 8), "Invalid description: V0 version"},  // legacy even when short
      {le64(0xca9811756ff64fb0, 100), "Invalid description: V0 version"},
      {bad_magic, "Invalid description: Invalid magic bytes"},
      {std::vector<uint8_t>(10, 'V'), "Binary parse error: TruncatedInput"},
      {std::vector<uint8_t>(5, 0), "Binary parse error: TruncatedInput"},
      {version2.data, "Invalid description: Invalid header version 2"},
      {truncated_strings.data, "Binary parse error: TruncatedInput"},
  };
  for (const Case& c : cases) {
    const auto d = parse_description(c.bytes);
    ASSERT_FALSE(d) << c.display;
    EXPECT_EQ(d.error().display(), c.display);
  }
}

TEST(DescriptionTest, FindPartChecksNameAndRange) {
  Header h;
  // With a file size of 150, Entries ends exactly at 150 and is accepted, while Strings ends at
  // 151 and is refused. POS has no record at all. TrieIndex's end wraps past 2^64.
  const Bytes bytes = testing::header_bytes(
      h, {{"Entries", {100, 50}}, {"Strings", {101, 50}}, {"TrieIndex", {~0ull - 1, 4}}});
  const auto d = parse_description(bytes.data);
  ASSERT_TRUE(d);
  EXPECT_EQ(find_part(*d, DictPart::Entries, 150).value(), (std::pair<uint64_t, uint64_t>{100, 150}));
  EXPECT_EQ(find_part(*d, DictPart::Strings, 150).error().display(),
            "Invalid description: Dictionary part out of range: 101..151");
  EXPECT_EQ(find_part(*d, DictPart::Pos, 150).error().display(), "Invalid description: Dictionary part not found: POS");
  // offset + size wrapping around 64 bits is out of range, not a small end.
  const auto wrapped = find_part(*d, DictPart::TrieIndex, 150);
  ASSERT_FALSE(wrapped);
  EXPECT_EQ(wrapped.error().kind(), ErrorKind::InvalidDescription);
  EXPECT_EQ(wrapped.error().subkind(), static_cast<int>(InvalidDescriptionKind::DictionaryPartOutOfRange));
}

}  // namespace
}  // namespace varezuzad::dic
