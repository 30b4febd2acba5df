// The configurations the fuzz targets assemble dictionaries with, and the assembly itself.
//
// `analysis_settings` runs a plugin of every built-in kind and reads no file: normalization
// (the compiled-in rewrite.def), prolonged sound marks, yomigana, unknown numerals (regex) and
// other unknown words, numeric, symbol-run and katakana joins, an inhibited connection and
// connections across spaces. The unknown-word providers add their POS when the dictionary
// lacks them, so the joins find theirs in any dictionary. Every connection id it names is 0, so it
// fits any dictionary whose matrix is not empty.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "dic/assembly/assembled_dictionary.h"
#include "util/error.h"

namespace varezuzad::fuzz {

nlohmann::json analysis_settings(const std::string& system_dict, const std::vector<std::string>& user_dicts = {});

// Puts MeCabOovPlugin, reading `char_def` and `unk_def` (POS may be new), first among the
// unknown-word providers of `settings`.
void add_unknown_word_plugin(nlohmann::json& settings, const std::string& char_def, const std::string& unk_def);

// Assembles the dictionary of `settings`, with user dictionary costs computed by the analysis.
// Relative names resolve in `resource_dir` (when given), then among the compiled-in resources.
Result<std::shared_ptr<const dic::AssembledDictionary>> assemble_settings(
    const nlohmann::json& settings, const std::optional<std::string>& resource_dir = std::nullopt);

}  // namespace varezuzad::fuzz
