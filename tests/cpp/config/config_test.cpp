/*
 * Tests configuration loading and resource lookup. ConfigBuilder reads a JSON document from bytes,
 * from a file or from a compiled-in document. It reports decoding errors with the member and
 * position and merges with another builder through fallback. It also keeps an ordered,
 * duplicate-free list of resource roots. build yields a Config whose accessors and resolved_*
 * methods map relative names onto those roots. The ResourcePaths tests check directory against
 * embedded precedence, error texts that list the places tried, read failures, and the expansion of
 * $cfg and $exe prefixes.
 */
#include "config/config.h"

#include <gtest/gtest.h>

#include <fstream>

#include "config/config_error.h"

namespace varezuzad::config {
namespace {

namespace fs = std::filesystem;

// On a decoding failure the test is marked failed and an empty builder is returned, so the test
// body can still run.
ConfigBuilder read(std::string_view text) {
  auto builder = ConfigBuilder::from_bytes(text);
  EXPECT_TRUE(builder.has_value()) << (builder ? "" : builder.error().display());
  return builder ? *builder : ConfigBuilder::empty();
}

// A document that decodes returns "(no error)", which then shows up in the caller's EXPECT_EQ.
// Otherwise kind and subkind are checked and the full message is returned for comparison.
std::string decode_error(std::string_view text) {
  auto builder = ConfigBuilder::from_bytes(text);
  if (builder) return "(no error)";
  EXPECT_EQ(builder.error().kind(), ErrorKind::ConfigError);
  EXPECT_EQ(builder.error().subkind(), int(ConfigErrorKind::JsonDecode));
  return builder.error().display();
}

// Makes a fresh directory under /tmp and removes it with everything in it on destruction. The
// error_code form of remove_all keeps the destructor from throwing.
class TempDir {
 public:
  TempDir() {
    // mkdtemp replaces the X characters in this local array, which path_ copies before the array
    // goes out of scope.
    char pattern[] = "/tmp/vz_config_test_XXXXXX";
    path_ = ::mkdtemp(pattern);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  fs::path write(const std::string& name, std::string_view content) const {
    fs::create_directories((path_ / name).parent_path());
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete when its path is returned.
    std::ofstream(path_ / name, std::ios::binary) << content;
    return path_ / name;
  }

 private:
  fs::path path_;
};

// An empty object gives the defaults: no system dictionary, char.def as the character definition
// file, no plugins, Surface projection and no roots.
TEST(ConfigTest, EmptyDocumentBuildsDefaults) {
  const Config config = read("{}").build();
  EXPECT_FALSE(config.system_dict().has_value());
  EXPECT_TRUE(config.user_dicts().empty());
  EXPECT_EQ(config.character_definition_file(), "char.def");
  EXPECT_TRUE(config.connection_cost_plugins().empty());
  EXPECT_TRUE(config.input_text_plugins().empty());
  EXPECT_TRUE(config.oov_provider_plugins().empty());
  EXPECT_TRUE(config.path_rewrite_plugins().empty());
  EXPECT_EQ(config.projection(), Projection::Surface);
  EXPECT_TRUE(config.resource_roots().entries().empty());

  // Resolving the system dictionary without one configured fails with MissingArgument instead of
  // returning an empty path.
  auto missing = config.resolved_system_dict();
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().subkind(), int(ConfigErrorKind::MissingArgument));
  EXPECT_EQ(missing.error().display(), "Config Error: Argument systemDict is missing");
}

// system and user read like systemDict and userDict, an unrecognised key is ignored, and a null
// projection counts as absent, so Surface stays.
TEST(ConfigTest, AliasesReadLikeFullNamesAndNullIsAbsent) {
  const Config a = read(R"({"system": "s.dic", "user": ["u.dic"], "unknown": 5})").build();
  const Config b = read(R"({"systemDict": "s.dic", "userDict": ["u.dic"], "projection": null})").build();
  for (const Config* c : {&a, &b}) {
    EXPECT_EQ(c->system_dict(), "s.dic");
    EXPECT_EQ(c->user_dicts(), std::vector<std::string>{"u.dic"});
    EXPECT_EQ(c->projection(), Projection::Surface);
  }
}

TEST(ConfigTest, PluginListsAndProjection) {
  const Config config = read(R"({
    "inputTextPlugin": [{"class": "A"}, 3],
    "projection": "normalized_nouns"
  })").build();
  ASSERT_EQ(config.input_text_plugins().size(), 2u);
  EXPECT_EQ(config.input_text_plugins()[0]["class"], "A");
  // Plugin entries are kept as raw JSON, even when they are not objects.
  EXPECT_EQ(config.input_text_plugins()[1], 3);  // settings are kept unexamined
  EXPECT_EQ(int(config.projection()), 6);
}

TEST(ConfigTest, DecodingErrorsNameMemberAndPosition) {
  EXPECT_EQ(decode_error("{\"systemDict\": \"a\",\n \"systemDict\": \"b\"}"),
            "Config Error: Failed to decode configuration: duplicate field `systemDict` at line 2, column 14");
  EXPECT_EQ(decode_error(R"({"systemDict": "a", "system": "b"})"),
            "Config Error: Failed to decode configuration: duplicate field `systemDict` at line 1, column 29");
  // Duplicates inside plugin settings are rejected as well.
  EXPECT_NE(decode_error(R"({"inputTextPlugin": [{"class": "a", "class": "b"}]})").find("duplicate field `class`"),
            std::string::npos);
  // The message lists each accepted projection name in order.
  EXPECT_EQ(decode_error(R"({"projection": "fancy"})"),
            "Config Error: Failed to decode configuration: unknown variant `fancy` for `projection`, expected one of "
            "`surface`, `normalized`, `reading`, `dictionary`, `dictionary_and_surface`, `normalized_and_surface`, "
            "`normalized_nouns` at line 1, column 14");
  EXPECT_EQ(decode_error(R"({"userDict": "u.dic"})"),
            "Config Error: Failed to decode configuration: invalid type: string, expected a sequence of strings for "
            "`userDict` at line 1, column 12");
  EXPECT_EQ(decode_error(R"({"user": [1]})"),
            "Config Error: Failed to decode configuration: invalid type: number, expected a string for `user` at "
            "line 1, column 8");
  EXPECT_EQ(decode_error("[]"),
            "Config Error: Failed to decode configuration: invalid type: array, expected a configuration object at "
            "line 1, column 1");
  // An empty text, an unclosed object, a missing value, trailing text and invalid UTF-8 inside a
  // string all count as parse errors.
  for (std::string_view broken : {"", "{", "{\"a\": }", "{} x", "{\"a\": \"\xff\"}"}) {
    const std::string error = decode_error(broken);
    EXPECT_NE(error.find("Failed to decode configuration: parse error at line"), std::string::npos) << error;
  }
}

// A missing or null connectAcrossSpaces means false.
TEST(ConfigTest, ConnectAcrossSpacesIsOffUnlessSetAndMerges) {
  EXPECT_FALSE(read("{}").build().connect_across_spaces());
  EXPECT_FALSE(read(R"({"connectAcrossSpaces": null})").build().connect_across_spaces());
  EXPECT_TRUE(read(R"({"connectAcrossSpaces": true})").build().connect_across_spaces());
  // A caller's false overrides the defaults' true; an absent value takes it.
  const ConfigBuilder defaults = read(R"({"connectAcrossSpaces": true})");
  // An explicit false must survive fallback to defaults holding true, so the builder keeps "set to
  // false" apart from "absent".
  EXPECT_FALSE(read(R"({"connectAcrossSpaces": false})").fallback(defaults).build().connect_across_spaces());
  EXPECT_TRUE(read("{}").fallback(defaults).build().connect_across_spaces());
  EXPECT_EQ(decode_error(R"({"connectAcrossSpaces": 1})"),
            "Config Error: Failed to decode configuration: invalid type: number, expected a boolean for "
            "`connectAcrossSpaces` at line 1, column 23");
}

// Projection names are case-sensitive: Surface with a capital fails.
TEST(ConfigTest, ParseProjectionText) {
  EXPECT_EQ(*parse_projection("dictionary_and_surface"), Projection::DictionaryAndSurface);
  auto bad = parse_projection("Surface");
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().display(), "Config Error: Invalid format: unknown projection: Surface");
}

// fallback fills every key this builder lacks from the other one but keeps its own projection, and
// the root from the other's path does not come along.
TEST(ConfigTest, FallbackTakesMissingKeysButNotRoots) {
  ConfigBuilder mine = read(R"({"projection": "reading"})");
  ConfigBuilder other = read(R"({"path": "/other", "systemDict": "s.dic", "characterDefinitionFile": "c.def",
      "inputTextPlugin": [{"class": "x"}], "oovProviderPlugin": [{"class": "y"}],
      "pathRewritePlugin": [{"class": "z"}], "projection": "normalized"})");
  ASSERT_EQ(other.resource_roots().entries().size(), 1u);
  const Config config = mine.fallback(other).build();
  EXPECT_EQ(config.projection(), Projection::Reading);
  EXPECT_EQ(config.system_dict(), "s.dic");
  EXPECT_EQ(config.character_definition_file(), "c.def");
  EXPECT_EQ(config.input_text_plugins().size(), 1u);
  EXPECT_EQ(config.oov_provider_plugins().size(), 1u);
  EXPECT_EQ(config.path_rewrite_plugins().size(), 1u);
  EXPECT_TRUE(config.resource_roots().entries().empty());
}

TEST(ConfigTest, RootOperations) {
  ConfigBuilder builder = read(R"({"path": "/a"})");
  // Trace: [/a]; root_last /b gives [/a, /b]; /a/ matches /a and adds nothing; the two embedded
  // calls add one embedded root; root_first /b moves /b to the front, giving [/b, /a, embedded].
  // extend_roots then adds /c and skips /a, giving the four roots checked below.
  builder.root_last("/b").root_last("/a/").embedded_root_last().embedded_root_last().root_first("/b");
  ResourceRoots extra;
  extra.add_last(ResourceRoot::at("/c"));
  extra.add_last(ResourceRoot::at("/a"));
  builder.extend_roots(extra);
  const auto& roots = builder.resource_roots().entries();
  ASSERT_EQ(roots.size(), 4u);
  EXPECT_EQ(*roots[0].directory, "/b");
  EXPECT_EQ(*roots[1].directory, "/a");
  EXPECT_TRUE(roots[2].is_embedded());
  EXPECT_EQ(*roots[3].directory, "/c");
}

TEST(ConfigTest, FromFileAddsPathThenDirectoryOnce) {
  TempDir dir;
  // The path member names the file's own directory with a trailing slash, and from_file also adds
  // that directory, so the two count as one root.
  const fs::path file = dir.write("conf/settings.json", R"({"path": ")" + (dir.path() / "conf").string() + R"(/"})");
  auto builder = ConfigBuilder::from_file(file);
  ASSERT_TRUE(builder.has_value()) << builder.error().display();
  ASSERT_EQ(builder->resource_roots().entries().size(), 1u);

  const fs::path other = dir.write("second.json", R"({"path": "/elsewhere", "systemDict": "x"})");
  auto second = ConfigBuilder::from_file(other);
  ASSERT_TRUE(second.has_value());
  const auto& roots = second->resource_roots().entries();
  // The path member's root comes first and the directory holding the file second.
  ASSERT_EQ(roots.size(), 2u);
  EXPECT_EQ(*roots[0].directory, "/elsewhere");
  EXPECT_EQ(*roots[1].directory, dir.path());

  auto missing = ConfigBuilder::from_file(dir.path() / "missing.json");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().display(), "Config Error: IO Error: No such file or directory");
}

TEST(ConfigTest, CompiledInDocument) {
  // A null file selects the compiled-in document, and no roots are added for it.
  auto builder = ConfigBuilder::from_opt_file(nullptr);
  ASSERT_TRUE(builder.has_value()) << builder.error().display();
  const Config config = builder->build();
  EXPECT_EQ(config.system_dict(), "system.dic");
  EXPECT_EQ(config.input_text_plugins().size(), 3u);
  EXPECT_EQ(config.oov_provider_plugins().size(), 2u);
  EXPECT_EQ(config.path_rewrite_plugins().size(), 2u);
  EXPECT_EQ(config.input_text_plugins()[0]["class"], "com.ornvale.nlp.velkari.DefaultInputTextPlugin");
  EXPECT_EQ(config.oov_provider_plugins()[1]["leftId"], 5968);
  EXPECT_TRUE(config.resource_roots().entries().empty());
}

// --- Resource paths ----------------------------------------------------------------------

ResourceRoots roots_of(std::initializer_list<std::optional<fs::path>> dirs) {
  ResourceRoots roots;
  // Each nullopt becomes an embedded root at that place in the order.
  for (const auto& dir : dirs) roots.add_last(dir ? ResourceRoot::at(*dir) : ResourceRoot::embedded());
  return roots;
}

// While the directory lacks char.def, the embedded copy further on is found. Once the file is
// written into the directory, the earlier directory root wins.
TEST(ResourcePathsTest, EmbeddedRootAfterDirectory) {
  TempDir dir;
  const ResourceRoots roots = roots_of({dir.path(), std::nullopt});
  auto resource = roots.resolve_path("char.def");
  ASSERT_TRUE(resource.has_value());
  EXPECT_EQ(resource->embedded, EmbeddedResource::CharDef);
  auto content = read_resource(*resource);
  ASSERT_TRUE(content.has_value());
  EXPECT_NE(content->find("0x3007"), std::string::npos);

  dir.write("char.def", "0x41 ALPHA\n");
  resource = roots.resolve_path("char.def");
  ASSERT_TRUE(resource.has_value());
  EXPECT_FALSE(resource->is_embedded());
  EXPECT_EQ(resource->path, dir.path() / "char.def");
  EXPECT_EQ(*read_resource(*resource), "0x41 ALPHA\n");
}

TEST(ResourcePathsTest, ResolutionFailuresListPlaces) {
  // An embedded root shows up in the list of tried places with an <embedded> prefix.
  auto sub = roots_of({std::nullopt}).resolve_path("sub/char.def");
  ASSERT_FALSE(sub.has_value());
  EXPECT_EQ(sub.error().display(),
            "Config Error: Failed to resolve relative path sub/char.def, tried: [\"<embedded>/sub/char.def\"]");

  auto nowhere = roots_of({fs::path("/a"), fs::path("/b")}).resolve_path("x.dic");
  ASSERT_FALSE(nowhere.has_value());
  EXPECT_EQ(nowhere.error().subkind(), int(ConfigErrorKind::PathResolution));
  // Every directory root is listed in order with the name appended.
  EXPECT_EQ(nowhere.error().display(),
            "Config Error: Failed to resolve relative path x.dic, tried: [\"/a/x.dic\", \"/b/x.dic\"]");

  // resolve_file_path needs a file on disk, so a name found only among embedded resources is
  // refused.
  auto embedded_file = roots_of({std::nullopt}).resolve_file_path("unk.def");
  ASSERT_FALSE(embedded_file.has_value());
  EXPECT_EQ(embedded_file.error().display(), "Config Error: unk.def is only available as an embedded resource");

  // An absolute path resolves to itself even with no roots at all.
  auto absolute = roots_of({}).resolve_path("/x/y.dic");
  ASSERT_TRUE(absolute.has_value());
  EXPECT_EQ(absolute->path, "/x/y.dic");
}

// User dictionaries resolve in their listed order against the roots.
TEST(ResourcePathsTest, UserDictionariesResolveInOrderAndStopAtFirstFailure) {
  TempDir dir;
  dir.write("u1.dic", "");
  dir.write("u2.dic", "");
  ConfigBuilder builder = read(R"({"userDict": ["u1.dic", "u2.dic"], "characterDefinitionFile": "char.def"})");
  builder.root_last(dir.path()).embedded_root_last();
  auto paths = builder.build().resolved_user_dicts();
  ASSERT_TRUE(paths.has_value());
  EXPECT_EQ(*paths, (std::vector<fs::path>{dir.path() / "u1.dic", dir.path() / "u2.dic"}));
  // char.def is missing from the directory, so the character definition comes from the embedded
  // root added after it.
  EXPECT_TRUE(builder.build().character_definition().has_value());

  ConfigBuilder broken = read(R"({"userDict": ["u1.dic", "u3.dic", "u4.dic"]})");
  broken.root_last(dir.path());
  auto failed = broken.build().resolved_user_dicts();
  ASSERT_FALSE(failed.has_value());
  // The first name that cannot be resolved, u3.dic, is the one named in the error.
  EXPECT_NE(failed.error().display().find("relative path u3.dic"), std::string::npos);
}

// Bytes that are not UTF-8 fail with the message below, and reading a directory as a file fails
// with kind Io.
TEST(ResourcePathsTest, ReadFailures) {
  TempDir dir;
  const fs::path bad = dir.write("bad.def", "a\xff");
  auto invalid = read_resource(Resource::file(bad));
  ASSERT_FALSE(invalid.has_value());
  EXPECT_EQ(invalid.error().display(), "IO Error: stream did not contain valid UTF-8");
  auto directory = read_resource(Resource::file(dir.path()));
  ASSERT_FALSE(directory.has_value());
  EXPECT_EQ(directory.error().kind(), ErrorKind::Io);
}

// $cfg followed by a forward slash or a backslash expands against each directory root and skips
// embedded ones. A bare $cfg and an unprefixed path come back unchanged, and with only embedded
// roots the expansion is empty.
TEST(ResourcePathsTest, CandidatePaths) {
  const ResourceRoots roots = roots_of({fs::path("/c"), std::nullopt, fs::path("/d")});
  EXPECT_EQ(*roots.candidate_paths("$cfg/lib.so"), (std::vector<std::string>{"/c/lib.so", "/d/lib.so"}));
  EXPECT_EQ(*roots.candidate_paths("$cfg\\lib.so"), (std::vector<std::string>{"/c/lib.so", "/d/lib.so"}));
  EXPECT_EQ(*roots.candidate_paths("$cfg"), std::vector<std::string>{"$cfg"});
  EXPECT_EQ(*roots.candidate_paths("plugins/x.so"), std::vector<std::string>{"plugins/x.so"});
  EXPECT_TRUE(roots_of({std::nullopt}).candidate_paths("$cfg/lib.so")->empty());

  const auto exe = executable_directory();
  ASSERT_TRUE(exe.has_value());
  // $exe expands to the executable's deps subdirectory first and then to the executable's
  // directory itself.
  EXPECT_EQ(*roots.candidate_paths("$exe/x.so"), (std::vector<std::string>{*exe + "/deps/x.so", *exe + "/x.so"}));
}

}  // namespace
}  // namespace varezuzad::config
