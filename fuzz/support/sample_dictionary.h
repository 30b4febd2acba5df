// The small dictionary the fuzz targets analyse with, and its build inputs (which are also
// seeds): a system dictionary over an 8x8 connection matrix with compounds and their splits,
// conjugated verbs with dictionary forms, normalized variants, synonym groups, user data,
// numerals and symbols, in the legacy lexicon format and in the headered one; and a user
// dictionary built against it, with a word whose cost the assembly computes.
//
// The dictionaries are built with a fixed build time, so every process on one machine makes
// the same bytes, and a user dictionary written by fuzz_seeds names the signature of the
// system dictionary the targets build for themselves.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dic/loaded_dictionary.h"
#include "util/error.h"

namespace varezuzad::fuzz {

extern const std::string_view kSampleMatrix;
extern const std::string_view kSampleLexicon;          // legacy format
extern const std::string_view kSampleHeaderedLexicon;  // headered format
extern const std::string_view kSampleUserLexicon;      // legacy format, against the system above
// An unk.def for the sample's matrix: a template for every category of the compiled-in
// char.def, with connection ids below 8.
extern const std::string_view kSampleUnkDef;

// A system dictionary from a matrix text and lexicon texts, built with the fixed build time.
Result<std::string> build_system_dictionary(std::string_view matrix, const std::vector<std::string_view>& lexicons);
// A user dictionary from lexicon texts against `system` (a loaded system dictionary).
Result<std::string> build_user_dictionary(std::shared_ptr<const dic::LoadedDictionary> system,
                                          const std::vector<std::string_view>& lexicons);

// The sample system dictionary (both lexicons) and the sample user dictionary, built once.
const std::string& sample_system_dictionary();
const std::string& sample_user_dictionary();

}  // namespace varezuzad::fuzz
