/*
 * Builds the JSON settings that the fuzz targets assemble dictionaries with, and assembles a
 * dictionary from them. analysis_settings writes every plugin class through plugin(), which adds
 * the common class prefix. add_unknown_word_plugin edits such settings in place. assemble_settings
 * turns the JSON back into bytes and decodes it with ConfigBuilder::from_bytes, as a configuration
 * file would be, before adding the resource roots and assembling.
 */
#include "support/analysis_settings.h"

#include "config/config.h"
#include "dic/assembly/headword_analysis.h"

namespace varezuzad::fuzz {
namespace {

using nlohmann::json;

// The same POS is given to SimpleOovPlugin and JoinKatakanaOovPlugin, so the join matches the
// unknown words that the provider makes.
const json kUnknownWordPos = {"名詞", "普通名詞", "一般", "*", "*", "*"};
// The numeral POS JoinNumericPlugin requires; the regex provider adds it when it is missing.
const json kNumeralPos = {"名詞", "数詞", "*", "*", "*", "*"};

// Takes the settings by value and sets class, replacing any class already there; e.g.
// plugin("JoinSymbolRunPlugin") gives {"class": "com.ornvale.nlp.velkari.JoinSymbolRunPlugin"}.
json plugin(const char* name, json settings = json::object()) {
  settings["class"] = std::string("com.ornvale.nlp.velkari.") + name;
  return settings;
}

}  // namespace

// characterDefinitionFile is the relative name char.def. It resolves in the resource_dir given to
// assemble_settings if there is one, and otherwise among the compiled-in resources.
json analysis_settings(const std::string& system_dict, const std::vector<std::string>& user_dicts) {
  return {
      {"systemDict", system_dict},
      {"userDict", user_dicts},
      {"characterDefinitionFile", "char.def"},
      {"connectAcrossSpaces", true},
      {"connectionCostPlugin", {plugin("InhibitConnectionPlugin", {{"inhibitPair", {{0, 0}}}})}},
      {"inputTextPlugin",
       {plugin("DefaultInputTextPlugin"),
        plugin("ProlongedSoundMarkPlugin", {{"prolongedSoundMarks", {"ー", "-", "〜"}}, {"replacementSymbol", "ー"}}),
        plugin("IgnoreYomiganaPlugin",
               {{"leftBrackets", {"(", "（"}}, {"rightBrackets", {")", "）"}}, {"maxYomiganaLength", 4}})}},
      {"oovProviderPlugin",
       {plugin("RegexOovProvider", {{"regex", "[0-9]+(?:[,.][0-9]+)*"}, {"pos", kNumeralPos},
                                    {"leftId", 0}, {"rightId", 0}, {"cost", 3000}, {"userPOS", "allow"}}),
        plugin("SimpleOovPlugin",
               {{"oovPOS", kUnknownWordPos}, {"leftId", 0}, {"rightId", 0}, {"cost", 30000}, {"userPOS", "allow"}})}},
      {"pathRewritePlugin",
       {plugin("JoinNumericPlugin", {{"enableNormalize", true}}), plugin("JoinSymbolRunPlugin"),
        plugin("JoinKatakanaOovPlugin", {{"oovPOS", kUnknownWordPos}, {"minLength", 3}})}},
  };
}

void add_unknown_word_plugin(json& settings, const std::string& char_def, const std::string& unk_def) {
  // oovProviderPlugin must already hold an array, as it does in analysis_settings' result. If the
  // key is missing, operator[] creates a null value, and nlohmann's insert throws on any value
  // that is not an array.
  json& providers = settings["oovProviderPlugin"];
  providers.insert(providers.begin(),
                   plugin("MeCabOovPlugin", {{"charDef", char_def}, {"unkDef", unk_def}, {"userPOS", "allow"}}));
}

Result<std::shared_ptr<const dic::AssembledDictionary>> assemble_settings(const json& settings,
                                                                          const std::optional<std::string>& resource_dir) {
  // Decoding the dumped JSON sends the settings down the same path as a configuration file. A
  // decoding error is returned to the caller through VZ_ASSIGN_OR_RETURN.
  VZ_ASSIGN_OR_RETURN(config::ConfigBuilder builder, config::ConfigBuilder::from_bytes(settings.dump()));
  // This root is added before the embedded one, so a file written to the scratch directory takes
  // precedence over the compiled-in resource of the same name, e.g. a fuzzed char.def over the
  // default one.
  if (resource_dir) builder.root_first(*resource_dir);
  builder.embedded_root_last();
  return dic::assemble(builder.build(), analysis::analyze_headword);
}

}  // namespace varezuzad::fuzz
