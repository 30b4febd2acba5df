// Fuzz target: the definition files the plugins read at set-up — char.def (read by the
// assembly for the character categories and by MeCabOovPlugin for its categories), unk.def
// (MeCabOovPlugin) and rewrite.def (DefaultInputTextPlugin) — separated by NUL bytes; an
// empty section stands for the default file. The sample dictionary is assembled with them and
// text is analysed: the fixed mixed text and the rewrite section itself, whose lines hold the
// characters its rules rewrite.
#include <cstddef>
#include <cstdint>
#include <string>

#include "config/embedded_resources.h"
#include "support/analysis_settings.h"
#include "support/exercise.h"
#include "support/sample_dictionary.h"
#include "support/sample_texts.h"
#include "support/scratch_dir.h"
#include "support/sections.h"

namespace vz = varezuzad;

namespace {

using vz::config::EmbeddedResource;

void write_definition(const char* name, std::string_view fuzzed, std::string_view fallback) {
  vz::fuzz::write_scratch_file(name, fuzzed.empty() ? fallback : fuzzed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string system_path =
      vz::fuzz::write_scratch_file("system.dic", vz::fuzz::sample_system_dictionary());
  const auto sections = vz::fuzz::split_sections(data, size, 3);
  write_definition("char.def", sections[0], vz::config::embedded_resource_bytes(EmbeddedResource::CharDef));
  write_definition("unk.def", sections[1], vz::fuzz::kSampleUnkDef);
  write_definition("rewrite.def", sections[2], vz::config::embedded_resource_bytes(EmbeddedResource::RewriteDef));

  nlohmann::json settings = vz::fuzz::analysis_settings(system_path);
  vz::fuzz::add_unknown_word_plugin(settings, "char.def", "unk.def");
  auto dictionary = vz::fuzz::assemble_settings(settings, vz::fuzz::scratch_dir());
  if (!dictionary) return 0;
  const auto context = vz::analysis::AnalysisContext::borrowing(**dictionary);
  vz::fuzz::analyse_and_read(context, vz::fuzz::kMixedText);
  vz::fuzz::analyse_and_read(context, sections[2].substr(0, 1024));
  return 0;
}
