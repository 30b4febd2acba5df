/*
 * Builds an AssembledDictionary step by step from a configuration, returning at the first failing
 * step so nothing partly built is kept. The grammar taken from the system dictionary is the state
 * every step shares: character categories go in before plugins load, connection-cost plugins edit
 * it, and each user dictionary appends its POS list after its lexicon joins the set. Open costs
 * for a user dictionary are computed by the caller's analyze function over the dictionary as built
 * so far.
 */
#include "dic/assembly/assembled_dictionary.h"

#include <filesystem>
#include <string>
#include <utility>

#include "dic/character_category.h"
#include "dic/loaded_dictionary.h"

namespace varezuzad::dic {

Result<std::shared_ptr<const AssembledDictionary>> assemble(const config::Config& config,
                                                            const HeadwordAnalysisFunction& analyze) {
  // Mutable while building; it becomes a pointer to const only when returned.
  auto dictionary = std::make_shared<AssembledDictionary>();
  dictionary->connect_across_spaces_ = config.connect_across_spaces();

  // 1. System dictionary.
  VZ_ASSIGN_OR_RETURN(std::filesystem::path system_path, config.resolved_system_dict());
  VZ_ASSIGN_OR_RETURN(auto system_file, open_dictionary_file(system_path.string()));
  VZ_ASSIGN_OR_RETURN(LoadedDictionary system, load_system_dictionary(system_file));

  // 2. User dictionaries: every path resolved first, then each file opened and read.
  VZ_ASSIGN_OR_RETURN(std::vector<std::filesystem::path> user_paths, config.resolved_user_dicts());
  // Every user file is opened and read before anything is joined, so a broken user file fails
  // before plugins load.
  std::vector<LoadedDictionary> users;
  users.reserve(user_paths.size());
  for (const std::filesystem::path& path : user_paths) {
    VZ_ASSIGN_OR_RETURN(auto file, open_dictionary_file(path.string()));
    VZ_ASSIGN_OR_RETURN(LoadedDictionary user, load_user_dictionary(file));
    users.push_back(std::move(user));
  }

  // 3. Character categories, in the grammar before plugins see it.
  VZ_ASSIGN_OR_RETURN(std::string char_def, config.character_definition());
  VZ_ASSIGN_OR_RETURN(CharacterCategory categories, CharacterCategory::read_character_definition(char_def));
  dictionary->grammar_ = std::move(system.grammar);
  dictionary->grammar_.set_character_categories(std::move(categories));

  // 4. Lexicon set with the system dictionary (POS count taken before plugins append any).
  dictionary->files_.push_back(system.file);
  dictionary->system_description_ = std::move(system.description);
  // Created right after the system grammar is installed, so the set sees the system POS count and
  // none added later.
  VZ_ASSIGN_OR_RETURN(LexiconSet set, LexiconSet::create(std::move(system.lexicon), dictionary->grammar_));
  dictionary->lexicon_set_.emplace(std::move(set));

  // 5. Plugins, then the connection-cost edits.
  VZ_ASSIGN_OR_RETURN(dictionary->plugins_, plugin::load_plugins(config, dictionary->grammar_));
  // At least one OOV provider is required; an empty list fails the assembly.
  if (dictionary->plugins_.oov_provider.empty()) return fail(Error::simple(ErrorKind::NoOOVPluginProvided));
  for (const plugin::ConnectionCostPlugin& plugin : dictionary->plugins_.connection_cost) {
    plugin.edit(dictionary->grammar_);
  }

  // 6. User dictionaries join one by one; each open-cost pass sees the ones before it.
  for (size_t i = 0; i < users.size(); ++i) {
    LoadedDictionary& user = users[i];
    const std::string& signature = dictionary->system_description_.signature;
    // Each user dictionary must name the system signature as its reference; the error carries the
    // user dictionary's index i.
    if (user.description.reference != signature) {
      return fail(Error::dictionary_compatibility(signature, user.description.reference, static_cast<int64_t>(i)));
    }
    // At this point the dictionary includes users 0 to i-1 only, so user i's open costs come from
    // the earlier dictionaries.
    const AssembledDictionary& so_far = *dictionary;
    VZ_RETURN_IF_ERROR(assign_open_costs(user.lexicon, [&](std::string_view headword) -> Result<HeadwordAnalysis> {
      if (!analyze) {
        return fail(Error::invalid_data_format(
            "user dictionary entries with open costs need a headword analysis, none was given", 0));
      }
      return analyze(so_far, headword);
    }));
    // Taken before this user's POS list is appended, so it equals the POS count of the system and
    // all earlier users.
    const size_t pos_offset = dictionary->grammar_.pos_count();
    VZ_RETURN_IF_ERROR(dictionary->lexicon_set_->append(std::move(user.lexicon), pos_offset, user.grammar.pos_count()));
    dictionary->grammar_.append_pos(user.grammar.pos_list());
    dictionary->files_.push_back(std::move(user.file));
  }

  return std::shared_ptr<const AssembledDictionary>(std::move(dictionary));
}

}  // namespace varezuzad::dic
