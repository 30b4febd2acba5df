// Dictionaries written by the builder, read back by the dictionary reader.
#include <gtest/gtest.h>

#include <map>

#include "dic/build/dictionary_builder.h"
#include "dic/loaded_dictionary.h"

namespace varezuzad::build {
namespace {

// The first line gives the sizes, and each later line is right id, left id, cost; any pair with no
// line, such as (0, 1), reads back as cost 0.
constexpr const char* kMatrix = "3 3\n0 0 0\n1 2 -300\n2 1 40\n";

// Five rows: 東京都 splits into 東京 and 都 and carries synonyms and user data; とうきょう has headword 東京
// and normalizes to 京, which no row defines; 非索引 has left id -1 and a 25-character reading.
const std::string kLexicon =
    "INDEX_FORM,LEFT_ID,RIGHT_ID,COST,HEADWORD,POS1,POS2,POS3,POS4,POS5,POS6,READING_FORM,NORMALIZED_FORM,"
    "DICTIONARY_FORM,MODE,SPLIT_A,SPLIT_B,WORD_STRUCTURE,SYNONYM_GROUPS,USER_DATA,REFERENCE_ID\n"
    "東京,1,2,100,,名詞,固有名詞,地名,一般,*,*,トウキョウ,,,C,,,,,,tokyo\n"
    "都,2,1,200,,名詞,普通名詞,一般,*,*,*,ト,,,C,,,,,,\n"
    "東京都,1,1,300,,名詞,固有名詞,地名,一般,*,*,トウキョウト,,,C,\"東京,0,トウキョウ,tokyo/都,1,ト\",,,7/8,data,\n"
    "とうきょう,1,2,400,東京,名詞,固有名詞,地名,一般,*,*,トウキョウ,京,,B,,,,,,\n"
    "非索引,-1,-1,500,,名詞,普通名詞,一般,*,*,*,"
    "ヒサクインヒサクインヒサクインヒサクインヒサクイン,,,C,,,,,,\n";

// Builds a system dictionary in memory in SetUp, loads it back, and shares it so that system_view
// can lend it to user builders.
class RoundTripTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto builder = DictionaryBuilder::system_builder();
    builder.set_description("round trip");
    ASSERT_TRUE(builder.read_conn(DataSource::memory(kMatrix)));
    auto rows = builder.read_lexicon(DataSource::memory(kLexicon));
    ASSERT_TRUE(rows) << rows.error().display();
    ASSERT_TRUE(builder.resolve());
    std::vector<uint8_t> bytes;
    // compile hands the file to the sink in pieces, and appending them in order gives the complete
    // file.
    ASSERT_TRUE(builder.compile([&](std::span<const std::string_view> pieces) -> Status {
      for (std::string_view piece : pieces) bytes.insert(bytes.end(), piece.begin(), piece.end());
      return {};
    }));
    // Kept so that the header and a user dictionary's reference can be compared with it.
    signature_ = builder.signature();
    auto loaded = dic::load_system_dictionary(dic::DictionaryFile::from_bytes(std::move(bytes)));
    ASSERT_TRUE(loaded) << loaded.error().display();
    dictionary_ = std::make_shared<dic::LoadedDictionary>(std::move(*loaded));
  }

  // Gives a user builder what it needs from the system dictionary: the POS list, the matrix sizes
  // that bound user ids, the signature, the lexicon and the reference-id table. owner keeps the
  // loaded dictionary alive while the raw lexicon pointer is in use.
  SystemDictionary system_view() const {
    SystemDictionary system;
    system.pos_list = dictionary_->grammar.pos_list();
    system.left_size = dictionary_->grammar.matrix()->left_size();
    system.right_size = dictionary_->grammar.matrix()->right_size();
    system.signature = dictionary_->description.signature;
    system.lexicon = &dictionary_->lexicon;
    auto references = dic::load_reference_id_table(dictionary_->file->bytes(), dictionary_->description);
    EXPECT_TRUE(references);
    system.reference_ids = std::move(*references);
    system.owner = dictionary_;
    return system;
  }

  // Word pointers of every key that is a prefix of `text`, by end offset.
  std::multimap<uint32_t, uint32_t> lookup(const std::string& text) const {
    std::span<const uint8_t> input(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    // next yields an expected bool: an error fails the test, and false ends the walk.
    auto walk = dictionary_->lexicon.prefix_lookup(input, 0);
    std::multimap<uint32_t, uint32_t> found;
    dic::LexiconMatch match;
    while (true) {
      auto more = walk.next(match);
      EXPECT_TRUE(more);
      if (!more || !*more) break;
      // Ends are byte offsets: each of these kanji is 3 UTF-8 bytes, so 東京 ends at 6 and 東京都 at 9.
      found.emplace(match.end, match.word_id);
    }
    return found;
  }

  dic::WordInfoData info(uint32_t pointer) const {
    auto data = dictionary_->lexicon.read_word_info(pointer, dic::InfoSubset{});
    EXPECT_TRUE(data) << data.error().display();
    // On error it returns empty data, so the test goes on with failing expectations instead of
    // crashing.
    return data ? *data : dic::WordInfoData{};
  }

  std::string text(dic::StringPtr ptr) const {
    auto decoded = dic::read_string(dictionary_->lexicon.strings(), ptr);
    EXPECT_TRUE(decoded) << decoded.error().display();
    return decoded ? *decoded : std::string();
  }

  std::string signature_;
  std::shared_ptr<dic::LoadedDictionary> dictionary_;
};

TEST_F(RoundTripTest, HeaderAndGrammar) {
  const dic::Description& d = dictionary_->description;
  EXPECT_EQ(d.description, "round trip");
  EXPECT_EQ(d.signature, signature_);
  EXPECT_EQ(d.reference, "");
  // Five rows in total, but 非索引 is not indexed, which leaves four; the synthesized 京 entry is not
  // counted.
  EXPECT_EQ(d.num_total_entries, 5u);
  EXPECT_EQ(d.num_indexed_entries, 4u);
  const dic::ConnectionMatrix* matrix = dictionary_->grammar.matrix();
  ASSERT_NE(matrix, nullptr);
  EXPECT_EQ(matrix->connect_cost(1, 2), -300);  // line "1 2 -300": right id 1 before left id 2
  EXPECT_EQ(matrix->connect_cost(2, 1), 40);
  EXPECT_EQ(matrix->connect_cost(0, 1), 0);
  ASSERT_EQ(dictionary_->grammar.pos_count(), 2u);
  // Only two POS exist because とうきょう shares 東京's POS and 非索引 shares 都's; 都's POS is the second
  // one, id 1.
  EXPECT_EQ(dictionary_->grammar.pos(1)[1], "普通名詞");
}

TEST_F(RoundTripTest, LookupFindsEveryPrefixWord) {
  const auto found = lookup("東京都庁");
  ASSERT_EQ(found.size(), 2u);
  const uint32_t tokyo = found.find(6)->second;
  const uint32_t tokyo_to = found.find(9)->second;
  // The entries start after 32 reserved bytes, and a pointer is a byte offset divided by 8, so the
  // first entry is at 32 / 8 = 4.
  EXPECT_EQ(tokyo, 4u);
  EXPECT_EQ(dictionary_->lexicon.word_params(tokyo).cost, 100);
  EXPECT_EQ(dictionary_->lexicon.word_params(tokyo_to).left_id, 1);

  const dic::WordInfoData data = info(tokyo_to);
  EXPECT_EQ(text(data.headword), "東京都");
  EXPECT_EQ(text(data.reading_form), "トウキョウト");
  // 9 is the UTF-8 byte length of 東京都.
  EXPECT_EQ(data.index_form_length, 9u);
  // An empty NORMALIZED_FORM makes the word its own normalized form.
  EXPECT_EQ(data.normalized_form_word_id, tokyo_to);
  EXPECT_EQ(data.splits_a, (std::vector<uint32_t>{tokyo, lookup("都").begin()->second}));
  EXPECT_EQ(data.synonym_group_ids, (std::vector<uint32_t>{7, 8}));
  EXPECT_EQ(data.user_data, "data");
  // 京 appears only as a normalized form, so it is never a key.
  EXPECT_TRUE(lookup("京").empty());
  EXPECT_TRUE(lookup("非索引").empty());  // left id -1: not indexed
}

TEST_F(RoundTripTest, FormsAndSynthesizedEntries) {
  const uint32_t reading_word = lookup("とうきょう").rbegin()->second;
  const dic::WordInfoData data = info(reading_word);
  EXPECT_EQ(text(data.headword), "東京");  // HEADWORD differs from the index form
  // Five kana at 3 bytes each make 15.
  EXPECT_EQ(data.index_form_length, 15u);
  // "京" names no word: a synthesized entry, after the lexicon's entries, carries it.
  const dic::WordInfoData normalized = info(data.normalized_form_word_id);
  EXPECT_EQ(text(normalized.headword), "京");
  EXPECT_EQ(text(normalized.reading_form), "トウキョウ");
  EXPECT_EQ(normalized.index_form_length, 0u);
  EXPECT_EQ(normalized.normalized_form_word_id, data.normalized_form_word_id);
  // A synthesized entry gets cost 32767 and index form length 0, and it normalizes to itself.
  EXPECT_EQ(dictionary_->lexicon.word_params(data.normalized_form_word_id).cost, 32767);
  // The entry walk visits the lexicon's entries only.
  auto walk = dictionary_->lexicon.iterate_entries();
  uint32_t pointer = 0;
  std::vector<uint32_t> pointers;
  while (*walk.next(pointer)) pointers.push_back(pointer);
  ASSERT_EQ(pointers.size(), 5u);
  // The synthesized entry comes after the last lexicon entry, so its pointer is greater.
  EXPECT_LT(pointers.back(), data.normalized_form_word_id);
  // A 25-unit reading needs an aligned string pointer.
  EXPECT_EQ(text(info(pointers.back()).reading_form), "ヒサクインヒサクインヒサクインヒサクインヒサクイン");
}

TEST_F(RoundTripTest, UserDictionaryExtendsTheSystemDictionary) {
  // The headered input leaves out the HEADWORD, MODE, SYNONYM_GROUPS, USER_DATA and REFERENCE_ID
  // columns; the legacy line has no header and uses fixed columns.
  auto builder = DictionaryBuilder::user_builder(system_view());
  const std::string headered =
      "INDEX_FORM,LEFT_ID,RIGHT_ID,COST,POS1,POS2,POS3,POS4,POS5,POS6,READING_FORM,NORMALIZED_FORM,"
      "DICTIONARY_FORM,SPLIT_A,SPLIT_B,WORD_STRUCTURE\n"
      "大阪,1,1,50,名詞,固有名詞,地名,一般,*,*,オオサカ,,,,,\n"
      "東京大阪,2,2,-32768,名詞,新語,*,*,*,*,トウキョウオオサカ,東京,,\"東京,0,トウキョウ,tokyo/大阪,0,オオサカ\",,\n";
  const std::string legacy = "東京大阪,1,1,70,東京大阪,名詞,固有名詞,地名,一般,*,*,トウキョウオオサカ,*,*,C,0/U0,*,*,*\n";
  ASSERT_TRUE(builder.read_lexicon(DataSource::memory(headered)));
  ASSERT_TRUE(builder.read_lexicon(DataSource::memory(legacy)));
  // A separate builder, so the rejected read cannot affect the one under test.
  auto rejected = DictionaryBuilder::user_builder(system_view()).read_lexicon(DataSource::memory(
      "大阪,3,1,50,大阪,名詞,固有名詞,地名,一般,*,*,オオサカ,*,*,C,*,*,*,*\n"));
  ASSERT_FALSE(rejected);  // the system matrix bounds the ids
  // The system matrix has 3 left ids (0 to 2), so left id 3 is out of range.
  EXPECT_EQ(rejected.error().display(), ":1\tThe actual size of left_id 3 was larger than expected 3");
  auto resolved = builder.resolve();
  ASSERT_TRUE(resolved) << resolved.error().display();
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(builder.compile([&](std::span<const std::string_view> pieces) -> Status {
    for (std::string_view piece : pieces) bytes.insert(bytes.end(), piece.begin(), piece.end());
    return {};
  }));

  auto loaded = dic::load_user_dictionary(dic::DictionaryFile::from_bytes(std::move(bytes)));
  ASSERT_TRUE(loaded) << loaded.error().display();
  // A user dictionary records the system signature as its reference, and it has no signature or
  // matrix of its own.
  EXPECT_EQ(loaded->description.reference, signature_);
  EXPECT_EQ(loaded->description.signature, "");
  EXPECT_FALSE(loaded->grammar.has_matrix());
  ASSERT_EQ(loaded->grammar.pos_count(), 1u);  // only the POS it added
  EXPECT_EQ(loaded->grammar.pos(0)[1], "新語");

  const uint32_t tokyo = lookup("東京").begin()->second;
  auto read = [&](uint32_t pointer) {
    auto data = loaded->lexicon.read_word_info(pointer, dic::InfoSubset{});
    EXPECT_TRUE(data) << data.error().display();
    return data ? *data : dic::WordInfoData{};
  };
  const dic::WordInfoData osaka = read(4);
  EXPECT_EQ(osaka.pos_id, 0);  // a system POS keeps its id
  // 大阪 is the first user entry, at pointer 4.
  EXPECT_EQ(osaka.normalized_form_word_id, 0x10000004u);  // own forms carry the user marker
  // The first user entry takes 32 bytes, so the second starts at (32 + 32) / 8 = 8.
  const dic::WordInfoData new_word = read(8);
  EXPECT_EQ(new_word.pos_id, 2);  // numbered after the system's two POS
  // 東京 is not a user word, so NORMALIZED_FORM resolves to the system's entry.
  EXPECT_EQ(new_word.normalized_form_word_id, tokyo);  // found in the system by headword
  EXPECT_EQ(new_word.splits_a, (std::vector<uint32_t>{tokyo, 0x10000004u}));
  EXPECT_EQ(loaded->lexicon.word_params(8).cost, -32768);
  EXPECT_EQ(loaded->description.num_total_entries, 3u);
  // The legacy row is the third entry: (32 reserved + 32 + 40) / 8 = 13.
  const dic::WordInfoData numeric = read((32 + 32 + 40) / 8);  // after a 32- and a 40-byte entry
  EXPECT_EQ(numeric.splits_a, (std::vector<uint32_t>{tokyo, 0x10000004u}));  // "0" system, "U0" user
  // The unset-cost flag is raised by the -32768 cost.
  auto user_bytes = loaded->file->bytes();
  // Byte 32 holds the unset-cost flag, because the header starts with the 16-byte magic, then the
  // version and compile time at 8 bytes each.
  EXPECT_EQ(user_bytes[32], 1);
}

}  // namespace
}  // namespace varezuzad::build
