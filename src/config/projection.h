// The projection setting of a configuration: which text is reported as a morpheme's surface.
// The ordinals are fixed.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "util/error.h"

namespace varezuzad::config {

enum class Projection : uint8_t {
  Surface = 0,
  Normalized = 1,
  Reading = 2,
  Dictionary = 3,
  DictionaryAndSurface = 4,
  NormalizedAndSurface = 5,
  NormalizedNouns = 6,
};

// "surface", "normalized", "reading", "dictionary", "dictionary_and_surface",
// "normalized_and_surface", "normalized_nouns".
std::string_view projection_name(Projection projection);
std::optional<Projection> projection_from_name(std::string_view name);
// As projection_from_name; an unknown name is ConfigError InvalidFormat "unknown projection: " + text.
Result<Projection> parse_projection(std::string_view text);
// The accepted names as "`surface`, `normalized`, ..." for decoding messages.
std::string_view projection_names_list();

}  // namespace varezuzad::config
