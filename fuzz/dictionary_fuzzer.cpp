// Fuzz target: a binary dictionary file. Bytes whose header names a reference are a user
// dictionary and join the sample system dictionary (the seeds' user dictionaries name its
// signature); others are a system dictionary. The dictionary is assembled as a caller opens it
// (the user dictionary's open costs included), its first entries are read with every field,
// and their headwords and a text of every character category are analysed in modes A, B and C.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dic/format/description.h"
#include "support/analysis_settings.h"
#include "support/exercise.h"
#include "support/sample_dictionary.h"
#include "support/sample_texts.h"
#include "support/scratch_dir.h"

namespace vz = varezuzad;

namespace {

constexpr size_t kEntriesRead = 32;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string system_path =
      vz::fuzz::write_scratch_file("system.dic", vz::fuzz::sample_system_dictionary());
  const std::string fuzzed_path =
      vz::fuzz::write_scratch_file("fuzzed.dic", std::string_view(reinterpret_cast<const char*>(data), size));

  auto description = vz::dic::parse_description({data, size});
  const bool user = description && !description->reference.empty();
  const auto settings = user ? vz::fuzz::analysis_settings(system_path, {fuzzed_path})
                             : vz::fuzz::analysis_settings(fuzzed_path);
  auto dictionary = vz::fuzz::assemble_settings(settings);
  if (!dictionary) return 0;
  vz::fuzz::read_entries(**dictionary, kEntriesRead);
  vz::fuzz::analyse_and_read(vz::analysis::AnalysisContext::borrowing(**dictionary), vz::fuzz::kMixedText);
  return 0;
}
