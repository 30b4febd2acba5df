// Fuzz target: the dictionary builder's inputs. The input is a connection-matrix text, a
// system lexicon and a user lexicon, separated by NUL bytes. Whatever the builder accepts must
// load back: a system dictionary built from the first two, then a user dictionary built from
// the third against it. Each dictionary that loads is assembled, its entries read and text
// analysed with it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "dic/dictionary_file.h"
#include "dic/loaded_dictionary.h"
#include "support/analysis_settings.h"
#include "support/exercise.h"
#include "support/fuzz_check.h"
#include "support/sample_dictionary.h"
#include "support/sample_texts.h"
#include "support/scratch_dir.h"
#include "support/sections.h"

namespace vz = varezuzad;

namespace {

constexpr size_t kEntriesRead = 32;
// A matrix may declare up to 32767 x 32767 cells (2 GiB), which the builder rightly allocates;
// inputs declaring more than this are skipped so that the fuzzer spends its time on parsing.
constexpr long kMaxMatrixCells = 1 << 20;

bool small_matrix(std::string_view matrix) {
  long left = 0, right = 0;
  const std::string head(matrix.substr(0, 64));
  if (std::sscanf(head.c_str(), "%ld %ld", &left, &right) != 2) return true;
  // Sizes beyond 16 bits are refused by the reader before it allocates.
  if (left <= 0 || right <= 0 || left > 65535 || right > 65535) return true;
  return left * right <= kMaxMatrixCells;
}

std::shared_ptr<const vz::dic::DictionaryFile> file_of(const std::string& bytes) {
  return vz::dic::DictionaryFile::from_bytes({bytes.begin(), bytes.end()});
}

void assemble_and_analyse(const nlohmann::json& settings) {
  auto dictionary = vz::fuzz::assemble_settings(settings);
  if (!dictionary) return;
  vz::fuzz::read_entries(**dictionary, kEntriesRead);
  vz::fuzz::analyse_and_read(vz::analysis::AnalysisContext::borrowing(**dictionary), vz::fuzz::kMixedText);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto sections = vz::fuzz::split_sections(data, size, 3);
  const std::string_view matrix = sections[0], system_lexicon = sections[1], user_lexicon = sections[2];
  if (!small_matrix(matrix)) return 0;

  auto system_bytes = vz::fuzz::build_system_dictionary(matrix, {system_lexicon});
  if (!system_bytes) return 0;
  auto system = vz::dic::load_system_dictionary(file_of(*system_bytes));
  vz::fuzz::expect(system.has_value(),
                   "a built system dictionary does not load: " + (system ? "" : system.error().display()));
  const std::string system_path = vz::fuzz::write_scratch_file("system.dic", *system_bytes);
  assemble_and_analyse(vz::fuzz::analysis_settings(system_path));
  if (user_lexicon.empty()) return 0;

  auto user_bytes =
      vz::fuzz::build_user_dictionary(std::make_shared<const vz::dic::LoadedDictionary>(std::move(*system)), {user_lexicon});
  if (!user_bytes) return 0;
  auto user = vz::dic::load_user_dictionary(file_of(*user_bytes));
  vz::fuzz::expect(user.has_value(), "a built user dictionary does not load: " + (user ? "" : user.error().display()));
  const std::string user_path = vz::fuzz::write_scratch_file("user.dic", *user_bytes);
  assemble_and_analyse(vz::fuzz::analysis_settings(system_path, {user_path}));
  return 0;
}
