/*
 * Checks load_plugins, which reads the input text, OOV provider, path rewrite and connection cost
 * lists of a configuration into PluginLists, using bundled classes or libraries loaded from
 * candidate files. Helpers build a configuration with a single key whose roots are the fixture
 * directory and then the embedded resources, and pull the error out of a failed load. The tests
 * cover class lookup errors, set-up order and error wrapping, file name candidates, dynamic
 * loading failures, library plugins used and destroyed like bundled ones, and resolve_pos adding
 * part-of-speech entries.
 */
#include "plugin/load_plugins.h"

#include <gtest/gtest.h>

#include "analysis/node.h"
#include "plugin/oov/oov_test_support.h"
#include "plugin/plugin_error.h"
#include "plugin/pos_resolution.h"

namespace varezuzad::plugin {
namespace {

using nlohmann::json;

// Comes from a compile-time definition; class names beginning with $cfg resolve against this
// directory.
const std::string kFixtureDir = VZ_PLUGIN_FIXTURE_DIR;

// A configuration whose only document member is `key` = `plugins`; roots: the fixture directory.
config::Config config_with(const std::string& key, json plugins) {
  json document = {{key, std::move(plugins)}};
  auto builder = config::ConfigBuilder::from_bytes(document.dump());
  EXPECT_TRUE(builder) << document.dump();
  // The fixture directory is added before the embedded root, so it comes first among the roots
  // searched.
  builder->root_last(kFixtureDir);
  builder->embedded_root_last();
  return builder->build();
}

// If loading unexpectedly succeeds, the expectation records the failure and a placeholder error is
// returned, so the caller's comparisons still have an Error to work on.
Error load_error(const std::string& key, json plugins) {
  dic::Grammar grammar = testing::grammar_with_matrix(10, 10);
  auto lists = load_plugins(config_with(key, std::move(plugins)), grammar);
  EXPECT_FALSE(lists);
  return lists ? Error::simple(ErrorKind::RegexError) : lists.error();
}

TEST(LoadPlugins, ClassNameErrors) {
  struct Case {
    std::string key;
    json settings;
    std::string display;
  };
  // Every displayed error starts with the list's short name (input_text, oov, path_rewrite or
  // connect_cost) and then this wrapped configuration error.
  const std::string lookup = "Config Error: Invalid format: Failed to lookup bundled plugin: ";
  // The cases are an OOV class named under inputTextPlugin, a bare package prefix, a name whose
  // case differs, an unknown name, a non-object entry, a non-string class and a missing class key.
  const Case cases[] = {
      {"inputTextPlugin", json{{"class", "com.ornvale.nlp.velkari.MeCabOovPlugin"}},
       "input_text: " + lookup + "com.ornvale.nlp.velkari.MeCabOovPlugin"},
      {"oovProviderPlugin", json{{"class", "com.ornvale.nlp.velkari."}}, "oov: " + lookup + "com.ornvale.nlp.velkari."},
      {"oovProviderPlugin", json{{"class", "com.ornvale.nlp.velkari.mecabOovPlugin"}},
       "oov: " + lookup + "com.ornvale.nlp.velkari.mecabOovPlugin"},
      {"pathRewritePlugin", json{{"class", "com.ornvale.nlp.velkari.Nothing"}},
       "path_rewrite: " + lookup + "com.ornvale.nlp.velkari.Nothing"},
      {"connectionCostPlugin", 3, "connect_cost: Config Error: Invalid format: plugin config must be an object, was 3"},
      {"oovProviderPlugin", json{{"class", 5}},
       "oov: Config Error: Invalid format: plugin config must have 'class' key to indicate plugin SO file"},
      {"oovProviderPlugin", json{{"name", "x"}},
       "oov: Config Error: Invalid format: plugin config must have 'class' key to indicate plugin SO file"},
  };
  for (const Case& c : cases) {
    // Each key takes a list, so every setting is wrapped in a one-element array.
    EXPECT_EQ(load_error(c.key, json::array({c.settings})).display(), c.display) << c.settings.dump();
  }
}

TEST(LoadPlugins, BuiltinsAreSetUpInOrderAndSetUpFailuresAreWrapped) {
  dic::Grammar grammar = testing::grammar_with_matrix(10, 10, {{"補助記号", "一般", "*", "*", "*", "*"}});
  const json simple = {{"class", "com.ornvale.nlp.velkari.SimpleOovPlugin"},
                       {"oovPOS", {"補助記号", "一般", "*", "*", "*", "*"}},
                       {"leftId", 1},
                       {"rightId", 2},
                       {"cost", 3}};
  // Two identical SimpleOovPlugin entries are each set up separately, giving two providers; the
  // two lists not named in the document stay empty.
  json document = {{"oovProviderPlugin", {simple, simple}},
                   {"inputTextPlugin", {{{"class", "com.ornvale.nlp.velkari.DefaultInputTextPlugin"}}}}};
  auto builder = config::ConfigBuilder::from_bytes(document.dump());
  ASSERT_TRUE(builder);
  // Only the embedded root is given here; bundled classes need no filesystem root.
  builder->embedded_root_last();
  auto lists = load_plugins(builder->build(), grammar);
  ASSERT_TRUE(lists) << lists.error().display();
  EXPECT_EQ(lists->oov_provider.size(), 2u);
  EXPECT_EQ(lists->input_text.size(), 1u);
  EXPECT_TRUE(lists->connection_cost.empty());
  EXPECT_TRUE(lists->path_rewrite.empty());

  json broken = simple;
  broken.erase("leftId");
  // The first entry sets up and the second fails. The error wraps the plugin's own message in
  // "oov: plugin <class> setup:", and root_cause reaches the innermost message.
  auto failed = load_plugins(config_with("oovProviderPlugin", {simple, broken}), grammar);
  ASSERT_FALSE(failed);
  const Error& error = failed.error();
  EXPECT_EQ(error.display(), "oov: plugin com.ornvale.nlp.velkari.SimpleOovPlugin setup: Plugin error: missing field "
                             "`leftId` in `PluginSettings`");
  EXPECT_EQ(error.root_cause().text(), "missing field `leftId` in `PluginSettings`");
}

TEST(LoadPlugins, LibraryCandidates) {
  const config::Config config = config_with("userDict", json::array());
  struct Case {
    std::string class_name;
    std::vector<std::string> candidates;
  };
  // A bare name gives itself and then lib<name>.so. With a directory, lib goes before the last
  // component, for example plugins/inhibit gives plugins/libinhibit.so. A leading ./ yields the
  // path alone, and $cfg expands to the fixture root.
  const Case cases[] = {
      {"DefaultInputTextPlugin", {"DefaultInputTextPlugin", "libDefaultInputTextPlugin.so"}},
      {"plugins/inhibit", {"plugins/inhibit", "plugins/libinhibit.so"}},
      {"./plugins/x", {"./plugins/x"}},
      {"$cfg/x", {kFixtureDir + "/x", kFixtureDir + "/libx.so"}},
  };
  for (const Case& c : cases) {
    auto candidates = library_candidates(config, c.class_name);
    ASSERT_TRUE(candidates);
    EXPECT_EQ(*candidates, c.candidates) << c.class_name;
  }
}

TEST(LoadPlugins, LibraryLoadingErrors) {
  // No filesystem root: "$cfg/..." gives no candidate.
  dic::Grammar grammar;
  json document = {{"oovProviderPlugin", {{{"class", "$cfg/x.so"}}}}};
  // Built without roots, so $cfg cannot expand and the load stops before any file is opened.
  auto no_roots = load_plugins(config::ConfigBuilder::from_bytes(document.dump())->build(), grammar);
  ASSERT_FALSE(no_roots);
  const Error& none = no_roots.error().root_cause();
  EXPECT_EQ(none.subkind(), static_cast<int>(PluginErrorKind::InvalidDataFormat));
  EXPECT_EQ(none.text(), "No candidates to load library");

  // A path ending in .so gives one candidate. The rfind(..., 0) == 0 check tests only that the
  // display starts with the list of tried paths, because the loader's own detail follows in
  // parentheses and is also kept in text2.
  const Error missing = load_error("oovProviderPlugin", {{{"class", "/nonexistent/a.so"}}});
  EXPECT_EQ(missing.display().rfind("oov: Plugin error: failed to load library from: [\"/nonexistent/a.so\"] (", 0), 0u)
      << missing.display();
  EXPECT_EQ(missing.root_cause().subkind(), static_cast<int>(PluginErrorKind::DynamicLoad));
  EXPECT_EQ(missing.root_cause().text(), "failed to load library from: [\"/nonexistent/a.so\"]");
  EXPECT_NE(missing.root_cause().text2().find("/nonexistent/a.so"), std::string::npos);

  // "<dir>/nosym" does not exist; "<dir>/libnosym.so" opens but has no load_plugin.
  const Error no_symbol = load_error("oovProviderPlugin", {{{"class", "$cfg/nosym"}}});
  EXPECT_EQ(no_symbol.root_cause().subkind(), static_cast<int>(PluginErrorKind::DynamicLoad));
  EXPECT_EQ(no_symbol.root_cause().text(), "no load_plugin symbol in " + kFixtureDir + "/libnosym.so");

  const Error refused = load_error("oovProviderPlugin", {{{"class", "$cfg/fixturefailing"}}});
  // The library's own error passes through with only the list prefix, and without the "plugin ...
  // setup" wrapping that set_up failures get.
  EXPECT_EQ(refused.display(), "oov: Invalid data format: fixture refused to load at line 3");

  // A library that supplies an OOV provider is refused when it is named under pathRewritePlugin,
  // and the error reports invalid data.
  const Error wrong_kind = load_error("pathRewritePlugin", {{{"class", "$cfg/fixtureoov"}}});
  EXPECT_EQ(wrong_kind.root_cause().subkind(), static_cast<int>(PluginErrorKind::InvalidDataFormat));
  EXPECT_EQ(wrong_kind.display().rfind("path_rewrite: Plugin error: ", 0), 0u) << wrong_kind.display();
}

TEST(LoadPlugins, LibraryPluginIsUsedLikeABuiltinOne) {
  dic::Grammar grammar;
  // The same library is named twice with different costs; library_count shows one loaded library
  // per entry.
  auto lists = load_plugins(config_with("oovProviderPlugin", {{{"class", "$cfg/fixtureoov"}, {"cost", 77}},
                                                              {{"class", "$cfg/fixtureoov"}, {"cost", 5}}}),
                            grammar);
  ASSERT_TRUE(lists) << lists.error().display();
  ASSERT_EQ(lists->oov_provider.size(), 2u);
  EXPECT_EQ(lists->oov_provider.library_count(), 2u);

  input_text::InputBuffer buffer;
  testing::build_buffer(buffer, "ab");
  std::vector<analysis::Node> nodes;
  // Each provider is called at position 1 with no other words and appends one node, so the costs
  // appear in configuration order: 77, then 5.
  for (const OovProviderPlugin& plugin : lists->oov_provider) {
    ASSERT_EQ(plugin.provide_oov(buffer, 1, 0, nodes), 1u);
  }
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[0].cost, 77);
  EXPECT_EQ(nodes[1].cost, 5);
  EXPECT_EQ(nodes[1].begin, 1);

  // Moving and then destroying the lists runs the plugins' destructors (library code) before the
  // libraries close.
  PluginLists moved = std::move(*lists);
  // Move-assigning the list to itself must leave both plugins in place.
  moved.oov_provider = std::move(moved.oov_provider);
  EXPECT_EQ(moved.oov_provider.size(), 2u);
}

TEST(LoadPlugins, LibrarySetUpErrorOutlivesTheLibrary) {
  // The error's cause chain is created inside the library, which is closed before the error is
  // read here.
  const Error error = load_error("oovProviderPlugin", {{{"class", "$cfg/fixtureoov"}, {"fail", true}}});
  // The prefix shows the class name as written, with $cfg not expanded.
  EXPECT_EQ(error.display(), "oov: plugin $cfg/fixtureoov setup: fixture: Regex error");
}

// resolve_pos returns the index of a known six-field POS. With Allow it appends an unknown one at
// the next index, and Forbid then finds it. A five-field POS is refused in both modes.
TEST(PosResolution, FindsAppendsOrRefuses) {
  dic::Grammar grammar = testing::grammar_with_matrix(1, 1, {{"a", "b", "c", "d", "e", "f"}, {"x", "*", "*", "*", "*", "*"}});
  const std::vector<std::string> known = {"x", "*", "*", "*", "*", "*"};
  const std::vector<std::string> unknown = {"y", "*", "*", "*", "*", "*"};
  EXPECT_EQ(resolve_pos(grammar, known, UserPosMode::Forbid), 1);
  EXPECT_EQ(resolve_pos(grammar, unknown, UserPosMode::Allow), 2);
  EXPECT_EQ(resolve_pos(grammar, unknown, UserPosMode::Forbid), 2);  // now part of the grammar
  EXPECT_EQ(grammar.pos_count(), 3u);

  const std::vector<std::string> five = {"x", "*", "*", "*", "*"};
  EXPECT_EQ(resolve_pos(grammar, five, UserPosMode::Forbid).error().text(),
            "POS x,*,*,*,* was not in the dictionary, user-defined POS are forbidden");
  EXPECT_EQ(resolve_pos(grammar, five, UserPosMode::Allow).error().text(), "x,*,*,*,*");

  // With 65536 entries there is no free 16-bit index, so even Allow is refused; with 65535 entries
  // the new POS takes index 65535.
  std::vector<dic::PosEntry> full(65536, dic::PosEntry{"p", "*", "*", "*", "*", "*"});
  dic::Grammar crowded(std::move(full), std::nullopt);
  EXPECT_EQ(resolve_pos(crowded, unknown, UserPosMode::Allow).error().display(),
            "Invalid part of speech: Too much POS tags registered");
  std::vector<dic::PosEntry> almost(65535, dic::PosEntry{"p", "*", "*", "*", "*", "*"});
  dic::Grammar room_for_one(std::move(almost), std::nullopt);
  EXPECT_EQ(resolve_pos(room_for_one, unknown, UserPosMode::Allow), 65535);
}

}  // namespace
}  // namespace varezuzad::plugin
