// The file a built dictionary is written to.
//
// Bytes go to a temporary file beside the output path, which `commit()` renames into place,
// so a build that fails or is interrupted never leaves a truncated file at the output path.
// An uncommitted temporary file is removed when the OutputFile is destroyed. One owner.
#pragma once

#include <string>
#include <string_view>

#include "util/error.h"

namespace varezuzad::build {

class OutputFile {
 public:
  // Removes a file already at `path`, then creates the temporary file. Failures are Io
  // errors whose context is `path`.
  static Result<OutputFile> create(std::string path);

  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&&) = delete;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  Status write(std::string_view bytes);
  // Flushes the data and renames the temporary file to the output path.
  Status commit();

  const std::string& path() const { return path_; }

 private:
  OutputFile(std::string path, std::string temporary, int fd)
      : path_(std::move(path)), temporary_(std::move(temporary)), fd_(fd) {}
  void discard();

  std::string path_;
  std::string temporary_;
  int fd_ = -1;
};

}  // namespace varezuzad::build
