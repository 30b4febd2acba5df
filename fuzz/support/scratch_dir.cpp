/*
 * Creates one scratch directory per process on first use and writes named files into it.
 * ScratchDirectory makes a unique directory with mkdtemp under base_directory() and removes it
 * with its contents when statics are destroyed.
 */
#include "support/scratch_dir.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/fuzz_check.h"

namespace varezuzad::fuzz {
namespace {

namespace fs = std::filesystem;

std::string base_directory() {
  // /dev/shm wins whenever this process can write to it, even when TMPDIR is set.
  if (::access("/dev/shm", W_OK) == 0) return "/dev/shm";
  const char* tmpdir = std::getenv("TMPDIR");
  return tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
}

// Owns the directory; its destructor runs at normal exit.
struct ScratchDirectory {
  std::string path;

  ScratchDirectory() {
    std::string pattern = base_directory() + "/varezuzad-fuzz-XXXXXX";
    // mkdtemp rewrites the trailing XXXXXX in place, so pattern then holds the created path.
    expect(::mkdtemp(pattern.data()) != nullptr, "cannot create a scratch directory under " + base_directory());
    path = pattern;
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

}  // namespace

const std::string& scratch_dir() {
  static const ScratchDirectory directory;
  return directory.path;
}

std::string write_scratch_file(std::string_view name, std::string_view bytes) {
  const std::string path = scratch_dir() + "/" + std::string(name);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // Checked after close, so a failed open, a short write or a failed flush all abort.
  expect(static_cast<bool>(out), "cannot write " + path);
  return path;
}

}  // namespace varezuzad::fuzz
