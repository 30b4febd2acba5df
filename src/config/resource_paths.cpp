/*
 * Resolves configuration file names against an ordered list of resource roots, reads resources as
 * UTF-8 text, and expands the anchors of plugin library paths. ResourceRoots keeps its list free
 * of duplicates by comparing roots with the component-wise operator==. resolve_path walks the list
 * in order, the embedded root matching only bare resource names, then falls back to the path as
 * given; a failure names each root's candidate. The executable directory is read once per process
 * from /proc/self/exe and cached, failure included.
 */
#include "config/resource_paths.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "config/config_error.h"
#include "util/unicode.h"

namespace varezuzad::config {
namespace {

namespace fs = std::filesystem;

// Path components without "." and empty components (trailing separators).
std::vector<std::string> components(const fs::path& path) {
  // Example: "a/./b/" yields {"a", "b"}, the same as "a/b", because the "." element and the empty
  // element after the trailing separator are skipped.
  std::vector<std::string> out;
  for (const fs::path& part : path) {
    const std::string text = part.string();
    if (text.empty() || text == ".") continue;
    out.push_back(text);
  }
  return out;
}

// Any error while checking is reported as absence instead of throwing.
bool path_exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

}  // namespace

bool operator==(const ResourceRoot& a, const ResourceRoot& b) {
  // The embedded root equals only another embedded root, never a directory.
  if (a.is_embedded() || b.is_embedded()) return a.is_embedded() == b.is_embedded();
  return components(*a.directory) == components(*b.directory);
}

bool ResourceRoots::contains(const ResourceRoot& root) const {
  for (const ResourceRoot& r : roots_) {
    if (r == root) return true;
  }
  return false;
}

// Erasing first moves an already present root to the front instead of adding a second copy.
void ResourceRoots::add_first(ResourceRoot root) {
  std::erase(roots_, root);
  roots_.insert(roots_.begin(), std::move(root));
}

void ResourceRoots::add_last(ResourceRoot root) {
  if (!contains(root)) roots_.push_back(std::move(root));
}

void ResourceRoots::extend(const ResourceRoots& other) {
  for (const ResourceRoot& root : other.roots_) add_last(root);
}

Result<Resource> ResourceRoots::resolve_path(std::string_view path) const {
  // An absolute path skips the roots and is returned without checking that anything exists there.
  if (path.starts_with('/')) return Resource::file(fs::path(path));
  // Compiled-in resources have flat names, so only a non-empty name without '/' is looked up in
  // the embedded root.
  const bool single_component = !path.empty() && path.find('/') == std::string_view::npos;
  for (const ResourceRoot& root : roots_) {
    if (root.is_embedded()) {
      if (!single_component || !unicode::is_valid_utf8(path)) continue;
      if (auto resource = embedded_resource_by_name(path)) return Resource::compiled_in(*resource);
      continue;
    }
    fs::path joined = *root.directory / fs::path(path);
    if (path_exists(joined)) return Resource::file(std::move(joined));
  }
  // Tried after every root, so a file under a root wins over one with the same relative name in
  // the current directory.
  if (!path.empty() && path_exists(fs::path(path))) return Resource::file(fs::path(path));

  // The error lists each root's candidate, with "<embedded>/" standing for the compiled-in root;
  // the current-directory try is not listed.
  std::vector<std::string> tried;
  for (const ResourceRoot& root : roots_) {
    tried.push_back(root.is_embedded() ? "<embedded>/" + std::string(path)
                                       : (*root.directory / fs::path(path)).string());
  }
  return fail(config_path_resolution(path, tried));
}

Result<fs::path> ResourceRoots::resolve_file_path(std::string_view path) const {
  VZ_ASSIGN_OR_RETURN(Resource resource, resolve_path(path));
  // A caller that needs a real file gets an error naming the compiled-in resource rather than an
  // empty path.
  if (resource.is_embedded()) return fail(config_embedded_resource_path(embedded_resource_name(*resource.embedded)));
  return std::move(resource.path);
}

std::expected<std::vector<std::string>, std::string> ResourceRoots::candidate_paths(std::string_view path) const {
  // Example: with the executable in /opt/bin, "$exe/lib.so" gives "/opt/bin/deps/lib.so" then
  // "/opt/bin/lib.so"; the text after "$exe" is appended unchanged, keeping its leading separator.
  if (path.starts_with("$exe")) {
    const auto& exe_dir = executable_directory();
    if (!exe_dir) return std::unexpected(exe_dir.error());
    const std::string_view rest = path.substr(4);
    return std::vector<std::string>{*exe_dir + "/deps" + std::string(rest), *exe_dir + std::string(rest)};
  }
  // "$cfg" must be followed by a separator; the rest is joined to each directory root in order,
  // and the embedded root adds nothing, so a list with only the embedded root gives no candidates.
  if (path.size() >= 5 && path.starts_with("$cfg") && (path[4] == '/' || path[4] == '\\')) {
    const fs::path rest(path.substr(5));
    std::vector<std::string> out;
    for (const ResourceRoot& root : roots_) {
      if (!root.is_embedded()) out.push_back((*root.directory / rest).string());
    }
    return out;
  }
  // Any other path, including "$cfg" without a separator, is the single candidate as written.
  return std::vector<std::string>{std::string(path)};
}

Result<std::string> read_resource(const Resource& resource) {
  if (resource.is_embedded()) return std::string(embedded_resource_bytes(*resource.embedded));
  return read_text_file(resource.path);
}

Result<std::string> read_text_file(const std::filesystem::path& path) {
  // O_CLOEXEC keeps the descriptor from passing into programs started by exec.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(Error::io(errno, "IO Error"));
  std::string text;
  char chunk[8192];
  while (true) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0) {
      // A read interrupted by a signal is retried; for other errors errno is saved before close
      // can change it.
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      return fail(Error::io(error, "IO Error"));
    }
    if (n == 0) break;
    text.append(chunk, static_cast<size_t>(n));
  }
  ::close(fd);
  // The whole content is checked after reading; an empty file passes as empty text.
  if (!unicode::is_valid_utf8(text)) {
    return fail(Error::io_message("stream did not contain valid UTF-8", "IO Error"));
  }
  return text;
}

const std::expected<std::string, std::string>& executable_directory() {
  // A function-local static is initialized once, thread-safely, so the first outcome, success or
  // failure, is what every caller sees.
  static const std::expected<std::string, std::string> directory = []() -> std::expected<std::string, std::string> {
    std::string buffer(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    // readlink does not terminate the buffer, and a length that fills it may be truncated, so that
    // case counts as failure too.
    if (length < 0 || static_cast<size_t>(length) >= buffer.size()) {
      return std::unexpected("Current exe is not available " + std::string(std::strerror(errno)));
    }
    buffer.resize(static_cast<size_t>(length));
    const fs::path parent = fs::path(buffer).parent_path();
    if (parent.empty()) return std::unexpected(std::string("Path to executable must have a parent"));
    std::string text = parent.string();
    if (!unicode::is_valid_utf8(text)) {
      return std::unexpected(std::string("placing Velkari in directories with non-utf paths is not supported"));
    }
    return text;
  }();
  return directory;
}

}  // namespace varezuzad::config
