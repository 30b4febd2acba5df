/*
 * Maps Projection values to and from their names through one table indexed by the enum ordinal, so
 * the order of kNames must follow the enum.
 */
#include "config/projection.h"

#include <string>

#include "config/config_error.h"

namespace varezuzad::config {
namespace {

constexpr std::string_view kNames[] = {
    "surface", "normalized", "reading", "dictionary", "dictionary_and_surface", "normalized_and_surface",
    "normalized_nouns",
};

}  // namespace

// The argument must be one of the seven enum values; its ordinal indexes kNames directly.
std::string_view projection_name(Projection projection) { return kNames[static_cast<int>(projection)]; }

// Exact, case-sensitive linear search; the matching index is the ordinal.
std::optional<Projection> projection_from_name(std::string_view name) {
  for (size_t i = 0; i < std::size(kNames); ++i) {
    if (kNames[i] == name) return static_cast<Projection>(i);
  }
  return std::nullopt;
}

Result<Projection> parse_projection(std::string_view text) {
  if (auto projection = projection_from_name(text)) return *projection;
  return fail(config_invalid_format("unknown projection: " + std::string(text)));
}

// Written out by hand, so it must be kept in step with kNames.
std::string_view projection_names_list() {
  return "`surface`, `normalized`, `reading`, `dictionary`, `dictionary_and_surface`, `normalized_and_surface`, "
         "`normalized_nouns`";
}

}  // namespace varezuzad::config
