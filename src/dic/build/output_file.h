// The file a built dictionary is written to, which appears at its path only when complete.
//
// The rule (python/varezuzad/atomic_output.py follows the same one): the bytes go to a
// temporary file in the target's directory, unnamed (O_TMPFILE) where the file system allows
// it, else named ".NAME.PID-N.tmp"; `commit()` gives the finished file the name
// ".NAME.PID-N.tmp" and renames it over NAME. A build that fails, is interrupted or is killed
// leaves NAME as it was (a dictionary already there stays until the new one replaces it), and
// at worst such a temporary name, which every later OutputFile for NAME removes once the
// process PID no longer runs.
//
// A path naming a symbolic link replaces the file the link points to. An existing target that
// is not a regular file (a device, a named pipe) is written in place instead. The finished
// file keeps the mode of the file it replaces, or gets that of a new file (0666 minus the
// umask). One owner; not thread-safe.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "util/error.h"

namespace varezuzad::build {

class OutputFile {
 public:
  // Prepares writing `path`. Fails, with an Io error whose context is `path`, when the path
  // cannot be written: its directory is missing or not writable, or it is a directory.
  static Result<OutputFile> create(std::string path);

  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&&) = delete;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  Status write(std::string_view bytes);
  Status write(std::span<const std::string_view> pieces);
  // Flushes the data to the disk and puts the file in place of the path.
  Status commit();

  const std::string& path() const { return path_; }

 private:
  OutputFile() = default;
  void discard();

  std::string path_;         // as given, for messages
  std::string target_;       // the file to replace (links followed)
  std::string temporary_;    // the named temporary file, or "" while it is unnamed
  std::string directory_;
  std::string base_name_;
  int fd_ = -1;
  bool in_place_ = false;    // a special file, written directly
  bool replaces_ = false;    // a regular file exists at the target
  unsigned mode_ = 0;        // of the replaced file
};

}  // namespace varezuzad::build
