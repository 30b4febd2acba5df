// Where the file names of a configuration are looked for: an ordered list of resource roots
// (directories, and the embedded root standing for the compiled-in resources), then the
// current directory; and the "$exe" / "$cfg" anchors of plugin library paths.
//
// Thread-safety: ResourceRoots is a plain value. The executable directory is computed once
// per process (thread-safe) and then shared.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/embedded_resources.h"
#include "util/error.h"

namespace varezuzad::config {

// A directory, or the embedded root.
struct ResourceRoot {
  std::optional<std::filesystem::path> directory;  // nullopt: the embedded root

  static ResourceRoot embedded() { return {}; }
  static ResourceRoot at(std::filesystem::path dir) { return {std::move(dir)}; }
  bool is_embedded() const { return !directory.has_value(); }
  // Directories are compared as paths, component by component ("a/b/" equals "a/./b").
  friend bool operator==(const ResourceRoot& a, const ResourceRoot& b);
};

// The result of resolving a path: a filesystem path or a compiled-in resource.
struct Resource {
  std::optional<EmbeddedResource> embedded;
  std::filesystem::path path;  // when not embedded

  static Resource file(std::filesystem::path p) { return {std::nullopt, std::move(p)}; }
  static Resource compiled_in(EmbeddedResource r) { return {r, {}}; }
  bool is_embedded() const { return embedded.has_value(); }
};

// An ordered list of roots without duplicates.
class ResourceRoots {
 public:
  const std::vector<ResourceRoot>& entries() const { return roots_; }
  bool contains(const ResourceRoot& root) const;
  // Removes every equal root, then inserts at the front.
  void add_first(ResourceRoot root);
  // Appends unless an equal root is present.
  void add_last(ResourceRoot root);
  void extend(const ResourceRoots& other);

  Result<Resource> resolve_path(std::string_view path) const;
  Result<std::filesystem::path> resolve_file_path(std::string_view path) const;
  // Candidate library paths for a plugin, or the internal-error message when "$exe" is used
  // and the executable directory is not available.
  std::expected<std::vector<std::string>, std::string> candidate_paths(std::string_view path) const;

 private:
  std::vector<ResourceRoot> roots_;
};

// The content of a resource as text: a copy of the compiled-in bytes, or the whole file read
// as UTF-8 (failure: Io with the context "IO Error").
Result<std::string> read_resource(const Resource& resource);
// A whole file read as UTF-8 text (failure: Io with the context "IO Error").
Result<std::string> read_text_file(const std::filesystem::path& path);

// The directory of the running executable, computed on first use; the error is the
// internal-error message (every later call returns the same failure).
const std::expected<std::string, std::string>& executable_directory();

}  // namespace varezuzad::config
