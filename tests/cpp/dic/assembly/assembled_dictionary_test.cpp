/*
 * Tests for assemble(), which builds an AssembledDictionary from a configuration. Each test writes
 * fixture dictionaries into its own temporary directory and describes them in a JSON config. It
 * then checks the assembled lexicon set, grammar and plugins, or the exact error. SetUp creates
 * the directory and TearDown removes it. system_dictionary and user_dictionary write
 * DictionarySpec files there, and config turns the JSON into a config::Config. Tests on open costs
 * also pass a headword-analysis callback. That callback sees the dictionary assembled so far and
 * supplies costs for entries that have none.
 */
#include "dic/assembly/assembled_dictionary.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "dic/assembly/headword_analysis.h"
#include "dic/dictionary_fixture.h"
#include "dic/word_id.h"

namespace varezuzad::dic {
namespace {

using nlohmann::json;
using testing::DictionarySpec;
using testing::Word;

const std::vector<std::string> kSystemPos = {"名詞", "一般", "*", "*", "*", "*"};

// A directory of dictionary files removed at the end of the test.
class AssembleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep parallel test processes, and different tests in one
    // run, from sharing files.
    dir_ = std::filesystem::temp_directory_path() / ("vz_assemble_" + std::to_string(::getpid()) + "_" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::filesystem::path path = dir_ / name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the path is handed back and opened again.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path.string();
  }

  // A system dictionary with a 4x4 matrix, one POS and the word 東京.
  std::string system_dictionary(bool with_matrix = true, const std::string& name = "system.dic") {
    DictionarySpec spec;
    spec.header.signature = "system-signature";
    if (with_matrix) {
      // One 4x4 matrix needs 16 costs, and all of them are zero. OpenCostFromTheRealAnalysis
      // depends on these zero connection costs.
      spec.matrix_sizes = {{4, 4}};
      spec.costs.assign(16, 0);
    }
    spec.pos = {kSystemPos};
    spec.words = {Word{"東京", "東京", "トウキョウ", {.left_id = 1, .right_id = 1, .cost = 100}}};
    return write(name, spec.file());
  }

  // A user dictionary with its own POS and one word of cost `cost`. Its POS ids continue the
  // system's: its first POS is stored as id 1 (the system has one).
  std::string user_dictionary(const std::string& name, int16_t cost, const std::string& reference = "system-signature",
                              std::vector<uint32_t>* pointers = nullptr, const std::string& headword = "渋谷") {
    DictionarySpec spec;
    // The user dictionary names its system through reference only. Assembly compares that
    // reference with the system's signature and reports the mismatch shown in
    // IncompatibleUserDictionaryNamesItsIndex.
    spec.header.signature.clear();
    spec.header.reference = reference;
    spec.pos = {{"固有名詞", "*", "*", "*", "*", "*"}};
    spec.words = {Word{headword, headword, "シブヤ", {.left_id = 2, .right_id = 3, .cost = cost, .pos_id = 1}}};
    // When pointers is given, it receives the word pointers of the written file. Tests combine
    // pointers[0] with a lexicon index in WordId::make to reach the word after assembly.
    return write(name, spec.file(pointers));
  }

  // With userPOS "forbid", a POS that is missing from the dictionaries fails plugin setup, as in
  // the Failures test. With "allow", the plugin adds it to the grammar, as in
  // PluginPosComesBeforeUserDictionaryPos.
  static json simple_oov(const std::vector<std::string>& pos = kSystemPos, const char* mode = "forbid") {
    return {{"class", "com.ornvale.nlp.velkari.SimpleOovPlugin"}, {"oovPOS", pos}, {"leftId", 1},
            {"rightId", 1}, {"cost", 1000}, {"userPOS", mode}};
  }

  static config::Config config(json document) {
    auto builder = config::ConfigBuilder::from_bytes(document.dump());
    EXPECT_TRUE(builder) << document.dump();
    builder->embedded_root_last();
    return builder->build();
  }

  std::filesystem::path dir_;
};

TEST_F(AssembleTest, AssemblesSystemDictionaryWithPluginsAndCategories) {
  auto dictionary = assemble(config({{"systemDict", system_dictionary()}, {"oovProviderPlugin", {simple_oov()}}}));
  ASSERT_TRUE(dictionary) << dictionary.error().display();
  const AssembledDictionary& d = **dictionary;
  // Only the system dictionary is configured, so the lexicon set holds one lexicon.
  EXPECT_EQ(d.lexicon_set().size(), 1u);
  EXPECT_EQ(d.oov_provider_plugins().size(), 1u);
  EXPECT_EQ(d.grammar().pos_count(), 1u);
  EXPECT_EQ(d.system_description().signature, "system-signature");
  // The compiled-in character definition is installed: kanji are KANJI, not DEFAULT.
  EXPECT_TRUE(d.character_categories().category_of(U'漢').contains(CategoryType::kKanji));
  EXPECT_TRUE(d.grammar().character_categories().category_of(U'漢').contains(CategoryType::kKanji));
}

TEST_F(AssembleTest, Failures) {
  const std::string system = system_dictionary();
  const std::string no_matrix = system_dictionary(false, "no_matrix.dic");
  struct Case {
    json document;
    std::string display;
  };
  // Each display is compared as a prefix. The third case shows that an empty OOV plugin list fails
  // like a missing one, even when an input text plugin is present.
  const Case cases[] = {
      {{{"oovProviderPlugin", {simple_oov()}}}, "Config Error: Argument systemDict is missing"},
      {{{"systemDict", system}}, "No out of vocabulary plugin provided"},
      {{{"systemDict", system}, {"oovProviderPlugin", json::array()}, {"inputTextPlugin",
        {{{"class", "com.ornvale.nlp.velkari.DefaultInputTextPlugin"}}}}},
       "No out of vocabulary plugin provided"},
      {{{"systemDict", no_matrix}, {"oovProviderPlugin", {simple_oov()}}}, "Connection matrix is missing"},
      {{{"systemDict", system}, {"oovProviderPlugin", {simple_oov({"動詞", "*", "*", "*", "*", "*"})}}},
       "oov: plugin com.ornvale.nlp.velkari.SimpleOovPlugin setup: Invalid part of speech: POS 動詞,*,*,*,*,* was "
       "not in the dictionary, user-defined POS are forbidden"},
      {{{"systemDict", system}, {"userDict", {system}}, {"oovProviderPlugin", {simple_oov()}}},
       "Invalid header: "},  // a system dictionary given as a user dictionary
  };
  for (const Case& c : cases) {
    auto result = assemble(config(c.document));
    ASSERT_FALSE(result) << c.document.dump();
    // starts_with pins only the leading part of the message, so the last case checks just the
    // error category.
    EXPECT_TRUE(result.error().display().starts_with(c.display)) << result.error().display();
  }
}

TEST_F(AssembleTest, IncompatibleUserDictionaryNamesItsIndex) {
  const std::string system = system_dictionary();
  const std::string good = user_dictionary("good.dic", 10);
  const std::string bad = user_dictionary("bad.dic", 10, "another-signature");
  // The user dictionary's index counts from 0 in config order and leaves out the system
  // dictionary. Here bad.dic comes first, so it is 0-th; in the second call it is 1-th.
  auto first = assemble(config({{"systemDict", system}, {"userDict", {bad, good}}, {"oovProviderPlugin", {simple_oov()}}}));
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error().display(),
            "0-th user dictionary is not compatible with the system dictionary (expected signature: system-signature, "
            "actual reference: another-signature)");
  auto second = assemble(config({{"systemDict", system}, {"userDict", {good, bad}}, {"oovProviderPlugin", {simple_oov()}}}));
  ASSERT_FALSE(second);
  EXPECT_TRUE(second.error().display().starts_with("1-th user dictionary")) << second.error().display();
}

TEST_F(AssembleTest, PluginPosComesBeforeUserDictionaryPos) {
  std::vector<uint32_t> pointers;
  const std::string user = user_dictionary("user.dic", 10, "system-signature", &pointers);
  auto dictionary = assemble(config({{"systemDict", system_dictionary()},
                                     {"userDict", {user}},
                                     {"oovProviderPlugin", {simple_oov({"補助記号", "*", "*", "*", "*", "*"}, "allow")}}}));
  ASSERT_TRUE(dictionary) << dictionary.error().display();
  const AssembledDictionary& d = **dictionary;
  // The system contributes one POS, so the plugin's added POS takes id 1. The user dictionary's
  // POS, stored in its file as id 1, is shifted to 2.
  EXPECT_EQ(d.lexicon_set().num_system_pos(), 1u);
  ASSERT_EQ(d.grammar().pos_count(), 3u);
  EXPECT_EQ(d.grammar().pos(1)[0], "補助記号");  // the plugin's POS keeps num_system_pos
  EXPECT_EQ(d.grammar().pos(2)[0], "固有名詞");  // the user's first POS is num_system_pos + 1
  // Lexicon index 1 is the first user dictionary. Reading its word shows that the stored pos_id
  // was rewritten during assembly.
  auto info = d.lexicon_set().word_info(WordId::make(1, pointers[0]), InfoSubset{0xfff});
  ASSERT_TRUE(info) << info.error().display();
  EXPECT_EQ(info->pos_id, 2);
}

TEST_F(AssembleTest, OpenCostsComeFromTheHeadwordAnalysis) {
  std::vector<uint32_t> pointers;
  // A cost of -32768 marks the entry as open, so its cost is taken from the analysis callback.
  // fixed.dic keeps its cost of 10 and is never analysed.
  const std::string user = user_dictionary("open.dic", -32768, "system-signature", &pointers);
  const std::string fixed = user_dictionary("fixed.dic", 10);
  struct Case {
    HeadwordAnalysis analysis;
    int16_t cost;
  };
  // Each case pairs an analysis with the cost it should produce. The analysis cost loses 20 per
  // morpheme, and the result is clamped to int16. For example, 1000 - 2*20 = 960, while -40000 -
  // 20 clamps to -32768 and 40000 - 20 clamps to 32767.
  const Case cases[] = {{{1000, 2}, 960}, {{-40000, 1}, -32768}, {{40000, 1}, 32767}, {{0, 0}, 0}};
  for (const Case& c : cases) {
    std::vector<std::string> headwords;
    std::vector<size_t> lexicon_sizes;
    // The callback records each headword it is asked about and how many lexicons were loaded when
    // it was called.
    auto dictionary = assemble(
        config({{"systemDict", system_dictionary()}, {"userDict", {fixed, user}}, {"oovProviderPlugin", {simple_oov()}}}),
        [&](const AssembledDictionary& so_far, std::string_view headword) -> Result<HeadwordAnalysis> {
          headwords.emplace_back(headword);
          lexicon_sizes.push_back(so_far.lexicon_set().size());
          return c.analysis;
        });
    ASSERT_TRUE(dictionary) << dictionary.error().display();
    // Only the open-cost entry is analysed, with the system and the first user dictionary in place.
    EXPECT_EQ(headwords, std::vector<std::string>{"渋谷"});
    // Two lexicons (system plus fixed.dic) were loaded, so the open entry in the second user
    // dictionary is analysed before its own dictionary is added.
    EXPECT_EQ(lexicon_sizes, std::vector<size_t>{2});
    // Index 2 is the second user dictionary. Only the cost is replaced, while the left and right
    // ids stay as written.
    auto params = (*dictionary)->lexicon_set().word_params(WordId::make(2, pointers[0]));
    ASSERT_TRUE(params);
    EXPECT_EQ(params->cost, c.cost);
    EXPECT_EQ(params->left_id, 2);
    EXPECT_EQ(params->right_id, 3);
  }

  // An error from the callback stops assembly, and its kind reaches the caller unchanged.
  auto failing = assemble(config({{"systemDict", system_dictionary()}, {"userDict", {user}}, {"oovProviderPlugin", {simple_oov()}}}),
                          [](const AssembledDictionary&, std::string_view) -> Result<HeadwordAnalysis> {
                            return fail(Error::simple(ErrorKind::EosBosDisconnect));
                          });
  ASSERT_FALSE(failing);
  EXPECT_EQ(failing.error().kind(), ErrorKind::EosBosDisconnect);

  // Without a callback, an open-cost entry cannot be resolved and assembly fails with
  // InvalidDataFormat.
  auto without_analysis =
      assemble(config({{"systemDict", system_dictionary()}, {"userDict", {user}}, {"oovProviderPlugin", {simple_oov()}}}));
  ASSERT_FALSE(without_analysis);
  EXPECT_EQ(without_analysis.error().kind(), ErrorKind::InvalidDataFormat);
}

TEST_F(AssembleTest, OpenCostFromTheRealAnalysis) {
  // 東京東京 analyses to two system words of cost 100 with zero connection costs: the internal
  // cost is 200 - 100, minus 20 per morpheme.
  std::vector<uint32_t> pointers;
  const std::string user = user_dictionary("open.dic", -32768, "system-signature", &pointers, "東京東京");
  auto dictionary = assemble(
      config({{"systemDict", system_dictionary()}, {"userDict", {user}}, {"oovProviderPlugin", {simple_oov()}}}),
      analysis::analyze_headword);
  ASSERT_TRUE(dictionary) << dictionary.error().display();
  auto params = (*dictionary)->lexicon_set().word_params(WordId::make(1, pointers[0]));
  ASSERT_TRUE(params);
  // There are two morphemes, so 200 - 100 - 2*20 = 60.
  EXPECT_EQ(params->cost, 60);
}

TEST_F(AssembleTest, FifteenUserDictionariesAreTooMany) {
  const std::string user = user_dictionary("user.dic", 10);
  const std::string system = system_dictionary();
  // Fourteen copies of one user file plus the system give 15 lexicons, which is accepted. Fifteen
  // copies would give 16 and fail with TooManyDictionaries.
  auto fourteen = assemble(config({{"systemDict", system}, {"userDict", std::vector<std::string>(14, user)},
                                   {"oovProviderPlugin", {simple_oov()}}}));
  ASSERT_TRUE(fourteen) << fourteen.error().display();
  EXPECT_EQ((*fourteen)->lexicon_set().size(), 15u);
  auto fifteen = assemble(config({{"systemDict", system}, {"userDict", std::vector<std::string>(15, user)},
                                  {"oovProviderPlugin", {simple_oov()}}}));
  ASSERT_FALSE(fifteen);
  EXPECT_EQ(fifteen.error().kind(), ErrorKind::LexiconSetError);
  EXPECT_EQ(fifteen.error().subkind(), static_cast<int>(LexiconSetErrorKind::TooManyDictionaries));
}

}  // namespace
}  // namespace varezuzad::dic
