// Fuzz target: a JSON configuration document. It is decoded, merged with the compiled-in
// defaults both ways, given resource roots and built; every value is read and every file name
// resolved. When the document names only built-in plugins and each text in its plugin
// settings, character definition and user dictionaries resolves to nothing, to a compiled-in
// resource or to a file the target wrote itself, the sample dictionary is assembled with it
// (its system dictionary replaced by the sample's) and text is analysed, so plugin settings
// are fuzzed through their set-up too. Nothing else is ever opened, and no shared library is
// loaded.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "config/config.h"
#include "dic/assembly/headword_analysis.h"
#include "plugin/builtin_plugins.h"
#include "plugin/load_plugins.h"
#include "support/exercise.h"
#include "support/sample_dictionary.h"
#include "support/sample_texts.h"
#include "support/scratch_dir.h"

namespace vz = varezuzad;

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using vz::config::Config;
using vz::config::ConfigBuilder;

volatile size_t sink = 0;

// The files of the scratch directory a configuration may name.
struct ScratchFiles {
  std::string system_dict = vz::fuzz::write_scratch_file("system.dic", vz::fuzz::sample_system_dictionary());
  std::string user_dict = vz::fuzz::write_scratch_file("user.dic", vz::fuzz::sample_user_dictionary());
  std::string unk_def = vz::fuzz::write_scratch_file("unk.def", vz::fuzz::kSampleUnkDef);

  bool contains(const fs::path& path) const {
    const std::string text = path.string();
    return text == system_dict || text == user_dict || text == unk_def;
  }
};

const ScratchFiles& scratch_files() {
  static const ScratchFiles files;
  return files;
}

// Whether reading `name` as the configuration does would open only what the target allows.
bool safe_name(const Config& config, std::string_view name) {
  auto resource = config.resolve_path(name);
  return !resource || resource->is_embedded() || scratch_files().contains(resource->path);
}

// Whether every text anywhere in `value` is a safe name.
bool safe_texts(const Config& config, const json& value) {
  if (value.is_string()) return safe_name(config, value.get_ref<const std::string&>());
  if (!value.is_structured()) return true;
  for (const json& item : value) {
    if (!safe_texts(config, item)) return false;
  }
  return true;
}

bool builtin_class(const json& settings) {
  if (!settings.is_object()) return true;  // refused at set-up without loading anything
  const auto member = settings.find("class");
  return member == settings.end() || !member->is_string() ||
         member->get_ref<const std::string&>().starts_with(vz::plugin::kBuiltinPrefix);
}

bool safe_to_assemble(const Config& config) {
  for (const auto* list : {&config.connection_cost_plugins(), &config.input_text_plugins(),
                           &config.oov_provider_plugins(), &config.path_rewrite_plugins()}) {
    for (const json& settings : *list) {
      if (!builtin_class(settings) || !safe_texts(config, settings)) return false;
    }
  }
  for (const std::string& user : config.user_dicts()) {
    if (!safe_name(config, user)) return false;
  }
  return safe_name(config, config.character_definition_file());
}

// Reads every value of a built configuration and resolves every name in it.
void read_config(const Config& config) {
  size_t h = sink;
  if (config.system_dict()) h += config.system_dict()->size();
  for (const std::string& user : config.user_dicts()) h += user.size();
  h += config.character_definition_file().size();
  h += static_cast<size_t>(config.projection()) + vz::config::projection_name(config.projection()).size();
  h += config.connect_across_spaces();
  if (auto system = config.resolved_system_dict()) h += system->string().size();
  if (auto users = config.resolved_user_dicts()) h += users->size();
  for (const auto* list : {&config.connection_cost_plugins(), &config.input_text_plugins(),
                           &config.oov_provider_plugins(), &config.path_rewrite_plugins()}) {
    for (const json& settings : *list) {
      h += settings.size();
      if (!builtin_class(settings)) {
        // Only the candidate paths of a library plugin: nothing is loaded.
        if (auto candidates = vz::plugin::library_candidates(config, settings.at("class").get_ref<const std::string&>())) {
          h += candidates->size();
        }
      }
    }
  }
  sink = h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const ConfigBuilder defaults = *ConfigBuilder::from_opt_file(nullptr);
  const ScratchFiles& files = scratch_files();

  auto decoded = ConfigBuilder::from_bytes(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!decoded) return 0;
  ConfigBuilder under_defaults = defaults;
  under_defaults.fallback(*decoded).root_first(vz::fuzz::scratch_dir()).embedded_root_last();
  read_config(under_defaults.build());

  ConfigBuilder builder = std::move(*decoded);
  builder.fallback(defaults).root_first(vz::fuzz::scratch_dir()).embedded_root_last();
  const Config config = builder.build();
  read_config(config);
  if (!safe_to_assemble(config)) return 0;

  builder.system_dict(files.system_dict);
  auto dictionary = vz::dic::assemble(builder.build(), vz::analysis::analyze_headword);
  if (!dictionary) return 0;
  vz::fuzz::analyse_and_read(vz::analysis::AnalysisContext::borrowing(**dictionary), vz::fuzz::kMixedText);
  return 0;
}
