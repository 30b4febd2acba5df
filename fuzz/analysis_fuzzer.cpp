// Fuzz target: arbitrary bytes, valid UTF-8 or not, analysed with the dictionary and settings
// a caller gets from Dictionary(): the core dictionary package and the Python package's
// default settings. Every morpheme is read in modes A, B and C, split, and looked up.
//
// The core dictionary is found through the environment (scripts/fuzz.sh sets both):
//   VZ_FUZZ_CORE_DIR   the installed velkaridict_core package directory (required)
//   VZ_FUZZ_SETTINGS   the default settings file (default: the source tree's)
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "config/config.h"
#include "dic/assembly/headword_analysis.h"
#include "support/exercise.h"

namespace vz = varezuzad;

namespace {

std::shared_ptr<const vz::dic::AssembledDictionary> dictionary;

[[noreturn]] void give_up(const std::string& message) {
  std::fprintf(stderr, "analysis_fuzzer: %s\n", message.c_str());
  std::exit(2);
}

// As Dictionary() opens the core dictionary: the default settings, the core package's
// resources/ as the last resource root before the compiled-in resources, and its system.dic.
std::shared_ptr<const vz::dic::AssembledDictionary> open_core_dictionary() {
  const char* core_dir = std::getenv("VZ_FUZZ_CORE_DIR");
  if (core_dir == nullptr || *core_dir == '\0') {
    give_up("set VZ_FUZZ_CORE_DIR to the velkaridict_core package directory (scripts/fuzz.sh does)");
  }
  const char* settings = std::getenv("VZ_FUZZ_SETTINGS");
  const std::string settings_path =
      settings != nullptr && *settings != '\0' ? settings : VZ_SOURCE_DIR "/python/varezuzad/resources/velkari.json";
  auto builder = vz::config::ConfigBuilder::from_file(settings_path);
  if (!builder) give_up(settings_path + ": " + builder.error().display());
  const std::string resources = std::string(core_dir) + "/resources";
  builder->root_last(resources).embedded_root_last();
  builder->system_dict(resources + "/system.dic");
  auto assembled = vz::dic::assemble(builder->build(), vz::analysis::analyze_headword);
  if (!assembled) give_up("cannot open the core dictionary: " + assembled.error().display());
  return std::move(*assembled);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  dictionary = open_core_dictionary();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vz::fuzz::analyse_and_read(vz::analysis::AnalysisContext::borrowing(*dictionary),
                             std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
