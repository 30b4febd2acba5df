// The four resources compiled into the library: the default configuration document, the
// default character definition, the default unknown-word definition and the default rewrite
// definition. Their bytes are embedded by the build from src/resources/ and never change.
//
// Thread-safety: everything here reads constant data.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace varezuzad::config {

// The index of each resource is fixed.
enum class EmbeddedResource : uint8_t {
  VelkariJson = 0,  // "velkari.json"
  CharDef = 1,      // "char.def"
  UnkDef = 2,       // "unk.def"
  RewriteDef = 3,   // "rewrite.def"
};

inline constexpr int kEmbeddedResourceCount = 4;

std::string_view embedded_resource_name(EmbeddedResource resource);
// The compiled-in bytes (static storage).
std::string_view embedded_resource_bytes(EmbeddedResource resource);
// The resource whose name is exactly `name`, if any.
std::optional<EmbeddedResource> embedded_resource_by_name(std::string_view name);

}  // namespace varezuzad::config
