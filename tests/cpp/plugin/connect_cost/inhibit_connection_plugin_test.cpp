/*
 * Checks InhibitConnectionPlugin: set_up reads the inhibitPair list from the JSON settings and
 * checks each pair against the grammar's matrix sizes, and edit then sets those connections to
 * 32767 in the grammar. The bytes the matrix came from, and the dictionary file on disk, stay
 * unchanged. Through dic::assemble, only the dictionary configured with the plugin sees the edit,
 * and a bad list fails the load with a wrapped plugin error.
 */
#include "plugin/connect_cost/inhibit_connection_plugin.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "dic/assembly/assembled_dictionary.h"
#include "dic/dictionary_fixture.h"
#include "plugin/plugin_error.h"

namespace varezuzad::plugin {
namespace {

using nlohmann::json;

// A 3 x 4 matrix (left_size 3, right_size 4) of distinct costs: element l * 3 + r = l * 3 + r.
struct Matrix {
  // Element i is stored as low byte i and high byte 0, and the tests read it back as i.
  uint8_t bytes[24];
  Matrix() {
    for (int i = 0; i < 12; ++i) {
      bytes[2 * i] = static_cast<uint8_t>(i);
      bytes[2 * i + 1] = 0;
    }
  }
  // A grammar with no POS entries whose matrix reads the 12 elements from the start of bytes.
  dic::Grammar grammar() const {
    return dic::Grammar({}, dic::ConnectionMatrix(3, 4, CowArray<int16_t>::from_bytes(bytes, 0, 12)));
  }
};

config::Config empty_config() { return config::ConfigBuilder::empty().build(); }

// connect_cost(r, l) reads element l * 3 + r, so connect_cost(1, 2) is 7. The pair [2, 3] is
// listed twice and inhibits only connect_cost(2, 3).
TEST(InhibitConnectionPluginTest, EditsTheListedConnectionsOnly) {
  const Matrix matrix;
  dic::Grammar grammar = matrix.grammar();
  InhibitConnectionPlugin plugin;
  const json settings = json::parse(R"({"class": "x", "inhibitPair": [[2, 3], [0, 1], [2, 3]]})");
  ASSERT_TRUE(plugin.set_up(settings, empty_config(), grammar));
  plugin.edit(grammar);
  for (uint16_t r = 0; r < 3; ++r) {
    for (uint16_t l = 0; l < 4; ++l) {
      const bool inhibited = (r == 2 && l == 3) || (r == 0 && l == 1);
      EXPECT_EQ(grammar.connect_cost(r, l), inhibited ? 32767 : l * 3 + r) << r << " " << l;
    }
  }
  // The bytes the matrix was read from are not written.
  const Matrix untouched;
  EXPECT_TRUE(std::equal(std::begin(matrix.bytes), std::end(matrix.bytes), std::begin(untouched.bytes)));
}

// connect_cost(i % 3, i / 3) reads element i, so every value stays i.
TEST(InhibitConnectionPluginTest, EmptyListChangesNothing) {
  const Matrix matrix;
  dic::Grammar grammar = matrix.grammar();
  InhibitConnectionPlugin plugin;
  ASSERT_TRUE(plugin.set_up({{"inhibitPair", json::array()}}, empty_config(), grammar));
  plugin.edit(grammar);
  for (uint16_t i = 0; i < 12; ++i) EXPECT_EQ(grammar.connect_cost(i % 3, i / 3), i);
}

// A wrong shape or type, or a number outside the 16-bit range, fails as SettingsDecode; a 16-bit
// value outside the matrix fails as InvalidDataFormat. All errors have kind PluginError.
TEST(InhibitConnectionPluginTest, SetUpFailures) {
  struct Case {
    const char* settings;
    PluginErrorKind kind;
  };
  const Case cases[] = {
      {R"({})", PluginErrorKind::SettingsDecode},
      {R"({"inhibitPair": 5})", PluginErrorKind::SettingsDecode},
      {R"({"inhibitPair": [5]})", PluginErrorKind::SettingsDecode},
      {R"({"inhibitPair": [[1, 2, 3]]})", PluginErrorKind::SettingsDecode},
      {R"({"inhibitPair": [[1]]})", PluginErrorKind::SettingsDecode},
      {R"({"inhibitPair": [[1, 40000]]})", PluginErrorKind::SettingsDecode},
      {R"({"inhibitPair": [[-32769, 1]]})", PluginErrorKind::SettingsDecode},
      {R"({"inhibitPair": [[1, "2"]]})", PluginErrorKind::SettingsDecode},
      {R"({"inhibitPair": [[1, 1.5]]})", PluginErrorKind::SettingsDecode},
      // Inside the 16-bit range but outside the matrix: written, they would hit another
      // connection (or none).
      {R"({"inhibitPair": [[3, 0]]})", PluginErrorKind::InvalidDataFormat},
      {R"({"inhibitPair": [[0, 4]]})", PluginErrorKind::InvalidDataFormat},
      {R"({"inhibitPair": [[-1, 0]]})", PluginErrorKind::InvalidDataFormat},
  };
  for (const Case& c : cases) {
    const Matrix matrix;
    dic::Grammar grammar = matrix.grammar();
    InhibitConnectionPlugin plugin;
    const Status status = plugin.set_up(json::parse(c.settings), empty_config(), grammar);
    ASSERT_FALSE(status) << c.settings;
    EXPECT_EQ(status.error().kind(), ErrorKind::PluginError) << c.settings;
    EXPECT_EQ(status.error().subkind(), static_cast<int>(c.kind)) << c.settings;
  }
}

// Through the assembly: two dictionaries from one file, one with the plugin.
TEST(InhibitConnectionPluginTest, OnlyTheDictionaryConfiguredWithThePluginSeesTheEdit) {
  // A per-process temporary directory.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("vz_inhibit_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  dic::testing::DictionarySpec spec;
  spec.header.signature = "system-signature";
  // One 3 x 3 matrix with costs 1 to 9.
  spec.matrix_sizes = {{3, 3}};
  spec.costs = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  spec.pos = {{"名詞", "一般", "*", "*", "*", "*"}};
  spec.words = {dic::testing::Word{"東京", "東京", "トウキョウ", {.left_id = 1, .right_id = 1, .cost = 100}}};
  const std::vector<uint8_t> bytes = spec.file();
  const std::string path = (dir / "system.dic").string();
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());

  // Builds a config from the system dictionary file and a SimpleOovPlugin, adds the connection
  // cost plugin only when inhibit is not null, and assembles it.
  auto assembled = [&](json inhibit) {
    json document = json::parse(R"({"oovProviderPlugin": [{"class": "com.ornvale.nlp.velkari.SimpleOovPlugin",
        "oovPOS": ["名詞", "一般", "*", "*", "*", "*"], "leftId": 1, "rightId": 1, "cost": 1000}]})");
    document["systemDict"] = path;
    if (!inhibit.is_null()) document["connectionCostPlugin"] = json::array({inhibit});
    auto builder = config::ConfigBuilder::from_bytes(document.dump());
    EXPECT_TRUE(builder);
    builder->embedded_root_last();
    return dic::assemble(builder->build());
  };
  auto inhibited = assembled(
      json::parse(R"({"class": "com.ornvale.nlp.velkari.InhibitConnectionPlugin", "inhibitPair": [[2, 1]]})"));
  auto plain = assembled(json());
  ASSERT_TRUE(inhibited) << inhibited.error().display();
  ASSERT_TRUE(plain) << plain.error().display();
  // Only the inhibited connection changes.
  EXPECT_EQ((*inhibited)->grammar().connect_cost(2, 1), 32767);
  EXPECT_EQ((*inhibited)->grammar().connect_cost(1, 2), 8);  // element 2 * 3 + 1
  EXPECT_EQ((*plain)->grammar().connect_cost(2, 1), 6);      // element 1 * 3 + 2

  // A bad pair fails the load, wrapped with the plugin and the list.
  auto failed = assembled(
      json::parse(R"({"class": "com.ornvale.nlp.velkari.InhibitConnectionPlugin", "inhibitPair": [[1]]})"));
  // The display starting with the plugin context (rfind at position 0 returns 0) shows the setup
  // error was wrapped.
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().display().rfind(
                "connect_cost: plugin com.ornvale.nlp.velkari.InhibitConnectionPlugin setup: Plugin error: ", 0),
            0u)
      << failed.error().display();

  // Neither load wrote to the dictionary file.
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(after, bytes);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace varezuzad::plugin
