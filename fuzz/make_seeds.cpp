// fuzz_seeds OUT_DIR: writes the seed corpus of every fuzz target into OUT_DIR/<target>/, made
// from the sample dictionary's inputs, the compiled-in resources and the default settings, so
// that no binary seed is kept in the repository. scripts/fuzz.sh runs it before fuzzing.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "config/embedded_resources.h"
#include "support/analysis_settings.h"
#include "support/sample_dictionary.h"
#include "support/sample_texts.h"
#include "support/sections.h"

namespace vz = varezuzad;
namespace fs = std::filesystem;

namespace {

using vz::config::EmbeddedResource;
using vz::fuzz::join_sections;

// Shorthand for the bytes of a compiled-in resource, used where a seed is a default definition or
// settings file unchanged.
std::string_view embedded(EmbeddedResource resource) { return vz::config::embedded_resource_bytes(resource); }

// Writes the seed files of one fuzz target into OUT_DIR/<target>/. A failed write is only
// recorded, so a caller writes all its seeds and then checks failed() once.
class SeedWriter {
 public:
  // Uses the throwing overload of create_directories: a directory that cannot be made ends the run
  // with an exception rather than setting failed_, and a directory that already exists is no
  // error.
  SeedWriter(fs::path root, std::string target) : dir_(std::move(root) / std::move(target)) {
    fs::create_directories(dir_);
  }

  void write(const std::string& name, std::string_view bytes) {
    // Binary mode keeps CR bytes and NUL section separators exactly as given, and trunc makes a
    // second run over the same OUT_DIR replace the earlier seed.
    std::ofstream out(dir_ / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The stream state after the write reflects both a failed open and a short write.
    if (!out) failed_ = true;
  }

  bool failed() const { return failed_; }

 private:
  fs::path dir_;
  bool failed_ = false;
};

// Puts a carriage return before every line feed, e.g. "1 1\n0 0 0\n" becomes "1 1\r\n0 0 0\r\n"; a
// CR already in the text is left alone.
std::string with_crlf(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// A file that cannot be opened gives an empty string, not an error, so the seed written from it is
// then empty.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The dictionary target treats bytes whose header names a reference as a user dictionary, so
// user.dic seeds that branch and the other two the system branch.
bool write_dictionary_seeds(const fs::path& root) {
  SeedWriter seeds(root, "dictionary");
  seeds.write("system.dic", vz::fuzz::sample_system_dictionary());
  seeds.write("user.dic", vz::fuzz::sample_user_dictionary());
  // A 1 x 1 matrix whose only cell costs 0, with one word whose left and right ids are 0, so the
  // word's ids fit the matrix.
  auto small = vz::fuzz::build_system_dictionary("1 1\n0 0 0\n", {"あ,0,0,0,あ,名詞,*,*,*,*,*,ア,*,*,A,*,*,*,*\n"});
  if (!small) {
    std::fprintf(stderr, "fuzz_seeds: %s\n", small.error().display().c_str());
    return false;
  }
  seeds.write("one-word.dic", *small);
  return !seeds.failed();
}

// Each seed holds three NUL-separated sections in the order the build target splits them: matrix,
// system lexicon, user lexicon. An empty third section makes that target stop after the system
// dictionary.
bool write_build_seeds(const fs::path& root) {
  using vz::fuzz::kSampleMatrix;
  SeedWriter seeds(root, "build");
  seeds.write("legacy-and-user", join_sections({kSampleMatrix, vz::fuzz::kSampleLexicon, vz::fuzz::kSampleUserLexicon}));
  seeds.write("headered", join_sections({kSampleMatrix, vz::fuzz::kSampleHeaderedLexicon, ""}));
  seeds.write("crlf", join_sections({with_crlf(kSampleMatrix), with_crlf(vz::fuzz::kSampleLexicon), ""}));
  // The system line quotes a surface that holds a comma, and the user line has the cost -32768,
  // the minimum of a signed 16-bit value.
  seeds.write("one-word", join_sections({"1 1\n0 0 0\n", "\"a,b\",0,0,0,\"a,b\",名詞,*,*,*,*,*,ア,*,*,A,*,*,*,*\n",
                                         "い,0,0,-32768,い,名詞,*,*,*,*,*,イ,*,*,A,*,*,*,*\n"}));
  return !seeds.failed();
}

// Sections are char.def, unk.def and rewrite.def. The definitions target falls back to the default
// file for an empty section, so each of the first three seeds changes one file only.
bool write_definition_seeds(const fs::path& root) {
  SeedWriter seeds(root, "definitions");
  seeds.write("char.def", join_sections({embedded(EmbeddedResource::CharDef), "", ""}));
  seeds.write("unk.def", join_sections({"", vz::fuzz::kSampleUnkDef, ""}));
  seeds.write("rewrite.def", join_sections({"", "", embedded(EmbeddedResource::RewriteDef)}));
  // The char.def section mixes single code points, ranges, a line with two categories, a trailing
  // comment and a code point above U+FFFF. The rewrite section has a comment, a one-column line
  // and two-column lines.
  seeds.write("small", join_sections({"DEFAULT 0 1 0\nKANJI 0 0 2\nSPACE 0 1 0\nHIRAGANA 0 1 2\nKATAKANA 1 1 2\n0x0020 SPACE\n"
                                      "0x4E00..0x9FFF KANJI # kanji\n0x3041..0x309F HIRAGANA\n0x30A1..0x30FF KATAKANA\n"
                                      "0x3000 SPACE KANJI\n0x1F600 DEFAULT\n",
                                      "DEFAULT,0,0,100,補助記号,一般,*,*,*,*\nKANJI,1,1,200,名詞,普通名詞,一般,*,*,*\n",
                                      "# comment\nⅠ\nｳﾞ ヴ\nか゛ が\n"}));
  return !seeds.failed();
}

bool write_config_seeds(const fs::path& root) {
  SeedWriter seeds(root, "config");
  // The names are relative. The config target puts its scratch directory first among the resource
  // roots and writes system.dic and user.dic there, so in that target these names reach those
  // files.
  nlohmann::json settings = vz::fuzz::analysis_settings("system.dic", {"user.dic"});
  seeds.write("analysis.json", settings.dump(1));
  vz::fuzz::add_unknown_word_plugin(settings, "char.def", "unk.def");
  settings["projection"] = "normalized_nouns";
  // analysis.json is dumped with an indent of 1 and this one compactly, so both layouts are in the
  // corpus.
  seeds.write("unknown-words.json", settings.dump());
  seeds.write("compiled-in.json", embedded(EmbeddedResource::VelkariJson));
  seeds.write("python-defaults.json", read_file(VZ_SOURCE_DIR "/python/varezuzad/resources/velkari.json"));
  // Uses the keys system, user and path rather than the systemDict and userDict that
  // analysis_settings writes, a projection given as a string, and null for a plugin list.
  seeds.write("aliases.json", R"({"system": "system.dic", "user": ["user.dic"], "path": ".", "projection": "reading",
                                  "oovProviderPlugin": [{"class": "com.ornvale.nlp.velkari.SimpleOovPlugin",
                                  "oovPOS": ["名詞", "*", "*", "*", "*", "*"], "leftId": 0, "rightId": 0, "cost": 1,
                                  "userPOS": "allow"}], "pathRewritePlugin": null})");
  return !seeds.failed();
}

bool write_analysis_seeds(const fs::path& root) {
  SeedWriter seeds(root, "analysis");
  int n = 0;
  // Files are named text-0, text-1 and so on, in the order sample_texts returns the texts.
  for (std::string_view text : vz::fuzz::sample_texts()) seeds.write("text-" + std::to_string(n++), text);
  return !seeds.failed();
}

}  // namespace

// Exit status 2 means wrong usage and 1 means a failed write. The && chain stops at the first
// writer that fails, so the later targets get no seeds.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds OUT_DIR\n");
    return 2;
  }
  const fs::path root = argv[1];
  const bool ok = write_dictionary_seeds(root) && write_build_seeds(root) && write_definition_seeds(root) &&
                  write_config_seeds(root) && write_analysis_seeds(root);
  if (!ok) std::fprintf(stderr, "fuzz_seeds: could not write the seeds into %s\n", argv[1]);
  return ok ? 0 : 1;
}
