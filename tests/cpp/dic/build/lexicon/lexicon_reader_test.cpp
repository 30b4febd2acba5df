/*
 * Tests read_lexicon_csv, which parses lexicon CSV text into a LexiconCollector and returns how
 * many rows it appended. Each row becomes a RawEntry whose texts, lists and POS ids are held by
 * the collector's pools and POS table. The helpers build legacy rows by changing fields of one
 * fixed row for 東京 and run the reader with optional RowLimits. error_of turns a failure into its
 * displayed "file:line\tcause" text. The cases cover column mapping from a header, escapes,
 * quoting, line numbers across long inputs, POS ids, parsing of references, which error is
 * reported first, and which rows stay in the collector after an error.
 */
#include "dic/build/lexicon/lexicon_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "dic/build/build_error.h"

namespace varezuzad::build {
namespace {

using Kind = EntryRef::Kind;

// Names all 23 columns in legacy order; putting it before rows switches the reader to headered
// mode, where legacy-only forms such as a "*" split list are refused.
constexpr const char* kHeader =
    "INDEX_FORM,LEFT_ID,RIGHT_ID,COST,HEADWORD,POS1,POS2,POS3,POS4,POS5,POS6,READING_FORM,"
    "NORMALIZED_FORM,DICTIONARY_FORM,MODE,SPLIT_A,SPLIT_B,WORD_STRUCTURE,SYNONYM_GROUPS,SPLIT_C,"
    "USER_DATA,POS_ID,REFERENCE_ID\n";

// A legacy row: the fields of 東京 with some replaced, `count` fields in all (extra fields
// are empty unless replaced). Values holding a comma are quoted.
std::string row(std::initializer_list<std::pair<int, std::string>> replaced = {}, int count = 19) {
  // Indices 0 to 18 follow kHeader: index form, left id 1, right id 2, cost 3, headword, six POS
  // texts, reading, normalized form, dictionary form, mode C, splits A and B, word structure and
  // synonym groups.
  std::vector<std::string> fields = {"東京", "1", "2", "3", "東京", "名詞", "固有名詞", "地名", "一般", "*", "*",
                                     "トウキョウ", "東京", "*", "C", "*", "*", "*", "*"};
  // Shrinking drops trailing columns: with count 17 there is no WORD_STRUCTURE, which the reader
  // reports as missing. Growing pads with empty fields, so index 21 (POS_ID) exists only when
  // count is at least 22; every replaced index must be below count.
  fields.resize(static_cast<size_t>(count));
  for (const auto& [index, value] : replaced) {
    // A comma-holding value such as "東京,名詞" is wrapped so it stays one field; a value that already
    // starts with a quote is left as it is, so the caller controls its escaping.
    const bool quote = value.find(',') != std::string::npos && value.front() != '"';
    fields[static_cast<size_t>(index)] = quote ? "\"" + value + "\"" : value;
  }
  std::string text;
  // Joins the fields with commas, with no separator before the first.
  for (size_t i = 0; i < fields.size(); ++i) text += (i ? "," : "") + fields[i];
  return text + "\n";
}
// With the default field of -1 this gives the unchanged row; otherwise exactly one field is
// replaced.
std::string legacy_row(int field = -1, const std::string& value = "") {
  return field < 0 ? row() : row({{field, value}});
}

// Keeps the collector next to the result, so a test can inspect the entries appended before an
// error.
struct Read {
  LexiconCollector collector;
  Result<size_t> result;
};

Read read(const std::string& csv, RowLimits limits = {}) {
  // The Result needs a starting value; the 0 is overwritten by the read on the next line.
  Read r{LexiconCollector{}, 0};
  // "lex.csv" is the name the reader puts in front of each error's line number and records in
  // collector.files.
  r.result = read_lexicon_csv(csv, "lex.csv", limits, r.collector);
  return r;
}

// Returns "(no error)" on success, so a comparison with an expected message fails readably instead
// of calling error() on a success.
std::string error_of(const std::string& csv, RowLimits limits = {}) {
  Read r = read(csv, limits);
  if (r.result) return "(no error)";
  EXPECT_EQ(r.result.error().kind(), ErrorKind::DictionaryCompilationError);
  return r.result.error().display();
}

TEST(LexiconReaderTest, LegacyRowBecomesEntry) {
  Read r = read(legacy_row() + "京都,-1,5,-7,,名詞,固有名詞,地名,一般,*,*,キョウト,*,*,*,0/0,*,*,4/+5,*,u\\u3042\n");
  ASSERT_TRUE(r.result) << r.result.error().display();
  EXPECT_EQ(*r.result, 2u);
  ASSERT_EQ(r.collector.entries.size(), 2u);
  const LexiconCollector& lexicon = r.collector;
  const RawEntry& tokyo = lexicon.entries[0];
  EXPECT_EQ(lexicon.text(tokyo.index_form), "東京");
  EXPECT_EQ(tokyo.headword, tokyo.index_form);  // the same text
  EXPECT_EQ(tokyo.left_id, 1);
  EXPECT_EQ(tokyo.right_id, 2);
  EXPECT_EQ(tokyo.cost, 3);
  EXPECT_EQ(tokyo.pos_id, 0);
  EXPECT_EQ(lexicon.text(tokyo.reading_form), "トウキョウ");
  EXPECT_EQ(tokyo.normalized_form.kind, Kind::Own);
  EXPECT_EQ(tokyo.dictionary_form.kind, Kind::Own);
  EXPECT_TRUE(lexicon.list(tokyo.splits_a).empty());
  // Line numbers start at 1 and count the line where each record begins.
  EXPECT_EQ(tokyo.line, 1u);
  const RawEntry& kyoto = lexicon.entries[1];
  EXPECT_EQ(kyoto.left_id, -1);
  EXPECT_EQ(kyoto.cost, -7);
  EXPECT_EQ(kyoto.pos_id, 0);  // same POS texts, same id
  ASSERT_EQ(lexicon.list(kyoto.splits_a).size(), 2u);
  // A plain number in a split list becomes a reference to that entry's position in the collector.
  EXPECT_EQ(lexicon.list(kyoto.splits_a)[0], EntryRef::entry_index(0));
  const auto synonyms = lexicon.synonym_groups(kyoto);
  EXPECT_EQ(std::vector<uint32_t>(synonyms.begin(), synonyms.end()), (std::vector<uint32_t>{4, 5}));
  EXPECT_EQ(lexicon.text(kyoto.user_data), "uあ");
  EXPECT_EQ(kyoto.line, 2u);
  // Both rows spell the same six POS texts, so the table gains only one entry.
  EXPECT_EQ(lexicon.pos_table.size(), 1u);
  EXPECT_EQ(lexicon.files, std::vector<std::string>{"lex.csv"});
}

// Column names match without regard to case or underscores (IndexForm, Index_Form, RIGHTID), in
// any order, and CRLF line ends are accepted. Mode "a" (quoted) is read as SplitMode::A. A missing
// SYNONYM_GROUPS column gives an empty list, and an empty normalized form is the entry's own.
TEST(LexiconReaderTest, HeaderNamesColumnsInAnyOrderAndSpelling) {
  const std::string csv =
      "ReadingForm,Index_Form,left_id,RIGHTID,cost,pos_id,normalized_form,DictionaryForm,SplitA,SplitB,"
      "WordStructure,Headword,Mode\r\n"
      "トウキョウ,とうきょう,1,2,3,0,,,,,,東京,\"a\"\r\n";
  LexiconCollector collector;
  // The row gives only POS_ID 0 and no POS texts, so that id has to exist in the table before the
  // read.
  collector.pos_table.push_inherited({"名詞", "*", "*", "*", "*", "*"});
  auto rows = read_lexicon_csv(csv, "lex.csv", {}, collector);
  ASSERT_TRUE(rows) << rows.error().display();
  EXPECT_EQ(*rows, 1u);
  const RawEntry& entry = collector.entries[0];
  EXPECT_EQ(collector.text(entry.index_form), "とうきょう");
  EXPECT_EQ(collector.text(entry.headword), "東京");
  EXPECT_EQ(collector.text(entry.reading_form), "トウキョウ");
  EXPECT_EQ(entry.mode, SplitMode::A);
  EXPECT_TRUE(collector.synonym_groups(entry).empty());
  EXPECT_EQ(entry.normalized_form.kind, Kind::Own);
}

TEST(LexiconReaderTest, EmptyInputsAppendNothing) {
  // Empty input, a header alone and blank lines alone all succeed with zero rows appended.
  for (const char* csv : {"", kHeader, "\n\n"}) {
    Read r = read(csv);
    ASSERT_TRUE(r.result) << r.result.error().display();
    EXPECT_EQ(*r.result, 0u);
  }
}

TEST(LexiconReaderTest, MalformedInputsNameFileLineAndCause) {
  // Has POS_ID but none of POS1..POS6.
  const std::string pos_only_header =
      "INDEX_FORM,LEFT_ID,RIGHT_ID,COST,READING_FORM,NORMALIZED_FORM,DICTIONARY_FORM,SPLIT_A,SPLIT_B,"
      "WORD_STRUCTURE,POS_ID";
  // Names POS id 0 while the table is still empty, which gives the "POS for id was not present"
  // case.
  const std::string pos_only_row = "a,1,1,1,ア,,,,,,0";
  const struct {
    std::string csv;
    std::string message;
  } cases[] = {
      // Header problems: reported on the header's line.
      {"INDEX_FORM,LEFT_ID,BOGUS\n", "lex.csv:1\tField INVALID_COLUMN_NAME did not exist in CSV lexicon"},
      {" INDEX_FORM,LEFT_ID\n", "lex.csv:1\tField INVALID_COLUMN_NAME did not exist in CSV lexicon"},
      // A byte-order mark before the header is not part of its first cell.
      {"\xEF\xBB\xBFINDEX_FORM,LEFT_ID\n", "lex.csv:1\tField RIGHT_ID did not exist in CSV lexicon"},
      {"INDEX_FORM,IndexForm\n", "lex.csv:1\tField DUPLICATED_COLUMN_NAME did not exist in CSV lexicon"},
      {"LEFT_ID\n", "lex.csv:1\tField INDEX_FORM did not exist in CSV lexicon"},
      {"INDEX_FORM\n", "lex.csv:1\tField LEFT_ID did not exist in CSV lexicon"},
      {pos_only_header.substr(0, pos_only_header.rfind(',')) + ",POS1,POS2,POS3,POS4,POS5,POS_ID\n",
       "lex.csv:1\tField POS1_6_SET did not exist in CSV lexicon"},
      {pos_only_header.substr(0, pos_only_header.rfind(',')) + "\n",
       "lex.csv:1\tField POS_OR_POS_ID did not exist in CSV lexicon"},
      // Row problems: reported on the line where the record starts.
      {"\n" + legacy_row() + row({{14, "A"}, {16, "0"}}),
       "lex.csv:3\tInvalid word split A-mode tokens can't have splits"},
      {row({}, 17), "lex.csv:1\tField WORD_STRUCTURE did not exist in CSV lexicon"},
      {legacy_row() + legacy_row(1, "5 "), "lex.csv:2\tInvalid i16 literal 5 "},
      {legacy_row(2, "32768"), "lex.csv:1\tInvalid i16 literal 32768"},
      {legacy_row(3, "-"), "lex.csv:1\tInvalid i16 literal -"},
      {legacy_row(4, "\\u{D800}"), "lex.csv:1\tInvalid character literal D800"},
      {legacy_row(4, "\\u{110000}"), "lex.csv:1\tInvalid character literal 110000"},
      {legacy_row(11, std::string(32768, 'a')), "lex.csv:1\tThe actual size 32768 was larger than expected 32767"},
      {legacy_row(14, "D"), "lex.csv:1\tInvalid word split D"},
      {legacy_row(15, "1/x"), "lex.csv:1\tInvalid word split format - field (2) pos-1 did not exist in x"},
      {legacy_row(15, "東京,名詞"), "lex.csv:1\tInvalid word split format - field (3) pos-2 did not exist in 東京,名詞"},
      {legacy_row(15, "東京,x,ア"), "lex.csv:1\tInvalid i16 literal x"},
      {legacy_row(15, ",1,ア"), "lex.csv:1\tInvalid word split ,1,ア"},
      {legacy_row(15, "東京,1,ア,"), "lex.csv:1\tInvalid word split 東京,1,ア,"},
      {legacy_row(15, "268435456"), "lex.csv:1\tInvalid word id: 268435456"},
      {legacy_row(16, "U99999999999"), "lex.csv:1\tInvalid word id: 99999999999"},
      {legacy_row(18, "1//2"), "lex.csv:1\tInvalid u32 literal "},
      {legacy_row(18, "-1"), "lex.csv:1\tInvalid u32 literal -1"},
      {legacy_row(0, ""), "lex.csv:1\tIndexForm can't be empty"},
      // The index cannot hold a NUL byte: refused at its row, whether written raw or escaped.
      {legacy_row() + legacy_row(0, std::string("東\0京", 7)), "lex.csv:2\tIndexForm can't contain U+0000"},
      {legacy_row(0, "\\u0000"), "lex.csv:1\tIndexForm can't contain U+0000"},
      // A legacy row longer than its 23 columns (another format's row, say) is refused by count.
      {row({}, 24), "lex.csv:1\tThe actual size of fields 24 was larger than expected 23"},
      {row({{30, "x"}}, 43), "lex.csv:1\tThe actual size of fields 43 was larger than expected 23"},
      {legacy_row(1, "7"), "lex.csv:1\tThe actual size of left_id 7 was larger than expected 7"},
      {legacy_row(2, "8"), "lex.csv:1\tThe actual size of right_id 8 was larger than expected 8"},
      {row({{5, ""}, {21, "5"}}, 22), "lex.csv:1\tInvalid word split POS for id was not present in the table"},
      {legacy_row(5, ""), "lex.csv:1\tInvalid word split Both PosId and Pos1..Pos6 are missing"},
      {row({{21, "7"}}, 22), "lex.csv:1\tInvalid word split PosId and Pos1..Pos6 do not match"},
      // Headered rows refuse the legacy-only forms.
      {std::string(kHeader) + legacy_row(), "lex.csv:2\tInvalid word split *"},
      {std::string(kHeader) + row({{15, "1/2/3"}}), "lex.csv:2\tInvalid word split 1"},
      {pos_only_header + "\n" + pos_only_row + "\n", "lex.csv:2\tInvalid word split POS for id was not present in the table"},
      // CSV-level problems.
      {legacy_row(4, "\xff"),
       "lex.csv:1\tCSV parse error: record 0 (line 1, field: 4, byte: 0): invalid utf-8: invalid UTF-8 in field 4 "
       "near byte index 0"},
      {legacy_row() + "\"open,1,2\n", "lex.csv:2\tCSV parse error: record 1 (line 2): quoted field is not closed"},
  };
  // Every case runs with RowLimits{7, 8}. A left id equal to 7 or a right id equal to 8 is already
  // refused, so ids must stay below these limits. Some traced bounds: 32768 overflows i16, a
  // reading of 32768 bytes exceeds 32767, and a word id of 268435456 is refused.
  for (const auto& c : cases) {
    EXPECT_EQ(error_of(c.csv, RowLimits{7, 8}), c.message) << c.csv;
  }
}

TEST(LexiconReaderTest, ByteOrderMarkIsNotPartOfTheFirstSurface) {
  // The byte-order mark is dropped only before the first record; the same bytes later form a whole
  // reading.
  Read r = read("\xEF\xBB\xBF" + legacy_row() + legacy_row(11, "\xEF\xBB\xBF"));
  ASSERT_TRUE(r.result) << r.result.error().display();
  EXPECT_EQ(r.collector.text(r.collector.entries[0].index_form), "東京");
  // Only at the very start: elsewhere it is text.
  EXPECT_EQ(r.collector.text(r.collector.entries[1].reading_form), "\xEF\xBB\xBF");
  // A NUL is fine outside the index form.
  Read nul = read(legacy_row(11, std::string("ト\0ウ", 7)));
  ASSERT_TRUE(nul.result) << nul.result.error().display();
}

TEST(LexiconReaderTest, RowsBeforeAnErrorStay) {
  // The first row is appended before the second fails, and an error does not remove it.
  Read r = read(legacy_row() + legacy_row(1, "x"));
  ASSERT_FALSE(r.result);
  EXPECT_EQ(r.result.error().subkind(), static_cast<int>(BuildErrorKind::InvalidI16Literal));
  EXPECT_EQ(r.collector.entries.size(), 1u);
}

// Records are read ahead of the rows in batches of a few thousand: a long lexicon gives every
// row its own line, and the first error in file order wins, whichever side finds it.
TEST(LexiconReaderTest, LongLexiconKeepsOrderLinesAndFirstError) {
  // 20000 rows are enough that the checks at indices 4095 and 4096 fall on both sides of 4096, as
  // well as at the first and last row.
  constexpr size_t kRows = 20000;
  std::string csv;
  for (size_t i = 0; i < kRows; ++i) csv += legacy_row(11, "ヨミ" + std::to_string(i));
  Read whole = read(csv);
  ASSERT_TRUE(whole.result) << whole.result.error().display();
  ASSERT_EQ(whole.collector.entries.size(), kRows);
  for (size_t i : {size_t{0}, size_t{4095}, size_t{4096}, kRows - 1}) {
    EXPECT_EQ(whole.collector.entries[i].line, i + 1);
    EXPECT_EQ(whole.collector.text(whole.collector.entries[i].reading_form), "ヨミ" + std::to_string(i));
  }

  // A row error (line 12,001) before an invalid record (line 15,001): the row error, and the
  // rows before it stay.
  std::string both = csv;
  // Gives the byte offset where a 1-based line starts by skipping line - 1 newlines.
  const auto line_start = [&](size_t line) {
    size_t at = 0;
    for (size_t i = 1; i < line; ++i) at = both.find('\n', at) + 1;
    return at;
  };
  both.insert(line_start(15001), legacy_row(11, "\xFF"));
  both.insert(line_start(12001), legacy_row(1, "x"));
  Read row_error = read(both);
  ASSERT_FALSE(row_error.result);
  EXPECT_EQ(row_error.result.error().subkind(), static_cast<int>(BuildErrorKind::InvalidI16Literal));
  EXPECT_NE(row_error.result.error().display().find("lex.csv:12001"), std::string::npos);
  // Only the 12000 rows before the bad row stay.
  EXPECT_EQ(row_error.collector.entries.size(), 12000u);

  // The invalid record alone, deep in the file.
  std::string invalid = csv + legacy_row(11, "\xFF") + csv;
  Read csv_error = read(invalid);
  ASSERT_FALSE(csv_error.result);
  EXPECT_NE(csv_error.result.error().display().find("lex.csv:20001"), std::string::npos);
  EXPECT_NE(csv_error.result.error().display().find("invalid utf-8"), std::string::npos);
  EXPECT_EQ(csv_error.collector.entries.size(), kRows);
}

TEST(LexiconReaderTest, PosIdsAreTheFirstOfEqualEntries) {
  LexiconCollector collector;
  // Two identical POS are seeded as ids 0 and 1. The rows with that POS take 0, the first equal
  // id. 動詞 is new and is appended as id 2, and its repeat reuses 2.
  collector.pos_table.push_inherited({"名詞", "固有名詞", "地名", "一般", "*", "*"});
  collector.pos_table.push_inherited({"名詞", "固有名詞", "地名", "一般", "*", "*"});
  const std::string other = legacy_row(5, "動詞");
  auto rows = read_lexicon_csv(legacy_row() + legacy_row() + other + other + legacy_row(), "lex.csv", {}, collector);
  ASSERT_TRUE(rows) << rows.error().display();
  std::vector<uint16_t> ids;
  for (const RawEntry& entry : collector.entries) ids.push_back(entry.pos_id);
  EXPECT_EQ(ids, (std::vector<uint16_t>{0, 0, 2, 2, 0}));
}

TEST(LexiconReaderTest, LeftIdMinusOnePassesAnyBound) {
  // A left limit of 0 refuses any left id of 0 or more, yet -1 is still accepted.
  Read r = read(legacy_row(1, "-1"), RowLimits{0, 8});
  EXPECT_TRUE(r.result) << r.result.error().display();
}

TEST(LexiconReaderTest, TextEscapes) {
  const struct {
    std::string raw;
    std::string text;
  } cases[] = {
      {"\\u3042", "あ"}, {"\\u{3042}", "あ"}, {"x\\u{1F600}y", "x😀y"}, {"\\u30", "\\u30"},
      {"\\u304200", "あ00"}, {"\\u{1234567}", "\\u{1234567}"}, {"\\\\u3042", "\\あ"},
  };
  for (const auto& c : cases) {
    Read r = read(legacy_row(11, c.raw));
    ASSERT_TRUE(r.result) << c.raw << ": " << r.result.error().display();
    EXPECT_EQ(r.collector.text(r.collector.entries[0].reading_form), c.text) << c.raw;
  }
}

TEST(LexiconReaderTest, QuotedFieldsAndLineNumbers) {
  // A quoted field may hold commas, doubled quotes and line breaks; lines keep counting.
  Read r = read(legacy_row(11, "\"a,\"\"b\"\"\nc\"") + legacy_row(1, "x"));
  ASSERT_FALSE(r.result);
  EXPECT_EQ(r.result.error().display(), "lex.csv:3\tInvalid i16 literal x");
  EXPECT_EQ(r.collector.text(r.collector.entries[0].reading_form), "a,\"b\"\nc");
}

TEST(LexiconReaderTest, References) {
  LexiconCollector collector;
  // Split A holds four forms: headword,POS id,reading; the same with a reference id; headword, six
  // POS texts and reading; and U5, which becomes entry index 0x10000005.
  const std::string csv = legacy_row(15, "東京,3,トウキョウ/東京,1,トウ,ref1/東京,名詞,普通名詞,一般,*,*,*,トウキョウ/U5");
  // POS id 3 does not exist yet: the reference still parses (resolution checks it).
  auto rows = read_lexicon_csv(csv, "lex.csv", {}, collector);
  ASSERT_TRUE(rows) << rows.error().display();
  const auto refs = collector.list(collector.entries[0].splits_a);
  ASSERT_EQ(refs.size(), 4u);
  EXPECT_EQ(refs[0].kind, Kind::EntrySpec);
  EXPECT_EQ(collector.text(refs[0].headword), "東京");
  EXPECT_EQ(refs[0].pos_id, 3);
  EXPECT_EQ(collector.text(refs[0].reading), "トウキョウ");
  EXPECT_EQ(refs[0].reference_id, TextPool::kEmpty);
  EXPECT_EQ(collector.text(refs[1].reference_id), "ref1");
  EXPECT_EQ(refs[2].pos_id, 0);  // references are read before the row's own POS is added
  // The spelled POS in the reference took id 0, so the row's own POS comes second as id 1.
  EXPECT_EQ(collector.entries[0].pos_id, 1);
  EXPECT_EQ(refs[3], EntryRef::entry_index(0x10000005));
  EXPECT_EQ(collector.describe(refs[2]), "東京,名詞,普通名詞,一般,*,*,*,トウキョウ");
  EXPECT_EQ(collector.describe(refs[1]), "東京,名詞,固有名詞,地名,一般,*,*,トウ,ref1");  // the row's own POS
  EXPECT_EQ(collector.describe(refs[0]), "東京,3,トウキョウ");  // no such POS: its id
}

TEST(LexiconReaderTest, NormalizedForms) {
  const struct {
    std::string raw;
    Kind kind;
  } cases[] = {
      {"", Kind::Own},
      {"*", Kind::Own},
      {"東京", Kind::Own},  // the row's own headword
      {"京都", Kind::HeadwordText},
      {"東京,0,トウキョウ", Kind::Own},  // spells the row itself
      {"東京,0,トーキョー", Kind::EntrySpec},
      {"a,b", Kind::HeadwordText},  // one comma: plain text
  };
  for (const auto& c : cases) {
    // The value is wrapped in quotes here so that its commas stay in one field; row leaves values
    // that start with a quote unchanged.
    Read r = read(legacy_row(12, "\"" + c.raw + "\""));
    ASSERT_TRUE(r.result) << c.raw << ": " << r.result.error().display();
    EXPECT_EQ(r.collector.entries[0].normalized_form.kind, c.kind) << c.raw;
  }
}

TEST(LexiconReaderTest, ListLimits) {
  std::string many;
  // Builds 128 items "0/1/0/…", one over the 127 allowed for split B and for synonym groups.
  for (int i = 0; i < 128; ++i) many += (i ? "/" : "") + std::to_string(i % 2);
  EXPECT_EQ(error_of(legacy_row(16, many)), "lex.csv:1\tThe actual size 128 was larger than expected 127");
  EXPECT_EQ(error_of(legacy_row(18, many)), "lex.csv:1\tThe actual size 128 was larger than expected 127");
  // Dropping the leading "0/" leaves 127 items, which are accepted.
  const std::string limit = many.substr(2);  // 127 items
  EXPECT_EQ(error_of(legacy_row(16, limit)), "(no error)");
}

TEST(LexiconReaderTest, ModeAWithOnlySplitCIsAccepted) {
  // Mode a with only split C (count 20, index 19) passes, unlike A with split B, which is refused.
  Read r = read(row({{14, "a"}, {19, "0"}}, 20));
  ASSERT_TRUE(r.result) << r.result.error().display();
  EXPECT_EQ(r.collector.list(r.collector.entries[0].splits_c).size(), 1u);
}

TEST(LexiconReaderTest, PosTableLimit) {
  LexiconCollector collector;
  for (size_t i = 0; i < PosTable::kMaxPos; ++i) {
    collector.pos_table.push_inherited({std::to_string(i), "*", "*", "*", "*", "*"});
  }
  auto rows = read_lexicon_csv(legacy_row(), "lex.csv", {}, collector);
  ASSERT_FALSE(rows);
  EXPECT_EQ(rows.error().display(), "lex.csv:1\tMaximum number of POS (2^15-1) exceeded with 名詞,固有名詞,地名,一般,*,*");
}

}  // namespace
}  // namespace varezuzad::build
