#include "dic/build/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <utility>

namespace varezuzad::build {

Result<OutputFile> OutputFile::create(std::string path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return fail(Error::io(errno, path));
  static std::atomic<unsigned> counter{0};
  std::string temporary = path + ".partial-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return fail(Error::io(errno, path));
  return OutputFile(std::move(path), std::move(temporary), fd);
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : path_(std::move(other.path_)), temporary_(std::move(other.temporary_)), fd_(std::exchange(other.fd_, -1)) {}

OutputFile::~OutputFile() { discard(); }

void OutputFile::discard() {
  if (fd_ < 0) return;
  ::close(fd_);
  ::unlink(temporary_.c_str());
  fd_ = -1;
}

Status OutputFile::write(std::string_view bytes) {
  if (fd_ < 0) return fail(Error::io(EBADF, path_));
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return fail(Error::io(errno, path_));
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return {};
}

Status OutputFile::commit() {
  if (fd_ < 0) return fail(Error::io(EBADF, path_));
  if (::fsync(fd_) != 0) {
    const int saved = errno;
    discard();
    return fail(Error::io(saved, path_));
  }
  if (::close(fd_) != 0) {
    const int saved = errno;
    fd_ = -1;
    ::unlink(temporary_.c_str());
    return fail(Error::io(saved, path_));
  }
  fd_ = -1;
  if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
    const int saved = errno;
    ::unlink(temporary_.c_str());
    return fail(Error::io(saved, path_));
  }
  return {};
}

}  // namespace varezuzad::build
