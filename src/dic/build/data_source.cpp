#include "dic/build/data_source.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "util/unicode.h"

namespace varezuzad::build {

std::string DataSource::report_name() const {
  if (kind == Kind::Bytes) return "memory (" + std::to_string(bytes.size()) + " bytes)";
  return unicode::is_valid_utf8(path) ? path : std::string();
}

Result<SourceBytes> SourceBytes::open(const DataSource& source) {
  SourceBytes result;
  if (source.kind == DataSource::Kind::Bytes) {
    result.view_ = source.bytes;
    return result;
  }
  const int fd = ::open(source.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(Error::io(errno, "IO Error"));
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const int saved = errno;
    ::close(fd);
    return fail(Error::io(saved, "IO Error"));
  }
  if (S_ISDIR(info.st_mode)) {
    ::close(fd);
    return fail(Error::io(EISDIR, "IO Error"));
  }
  const size_t size = static_cast<size_t>(info.st_size);
  if (size > 0) {
    void* mapping = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    if (mapping == MAP_FAILED) {
      const int saved = errno;
      ::close(fd);
      return fail(Error::io(saved, "IO Error"));
    }
    result.mapping_ = mapping;
    result.mapped_size_ = size;
    result.view_ = std::string_view(static_cast<const char*>(mapping), size);
  }
  ::close(fd);
  return result;
}

SourceBytes::SourceBytes(SourceBytes&& other) noexcept
    : mapping_(std::exchange(other.mapping_, nullptr)),
      mapped_size_(std::exchange(other.mapped_size_, 0)),
      view_(std::exchange(other.view_, {})) {}

SourceBytes& SourceBytes::operator=(SourceBytes&& other) noexcept {
  if (this != &other) {
    if (mapping_ != nullptr) ::munmap(mapping_, mapped_size_);
    mapping_ = std::exchange(other.mapping_, nullptr);
    mapped_size_ = std::exchange(other.mapped_size_, 0);
    view_ = std::exchange(other.view_, {});
  }
  return *this;
}

SourceBytes::~SourceBytes() {
  if (mapping_ != nullptr) ::munmap(mapping_, mapped_size_);
}

}  // namespace varezuzad::build
