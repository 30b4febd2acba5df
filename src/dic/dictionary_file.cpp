/*
 * Creates DictionaryFile objects in two ways: from bytes it takes ownership of, or by mapping a
 * file read-only. The destructor unmaps only when a mapping was made, so owned bytes and empty
 * files are freed by their vector alone.
 */
#include "dic/dictionary_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace varezuzad::dic {
namespace {

constexpr const char* kIoContext = "IO Error";

// Closes a file descriptor on every return path.
struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

std::shared_ptr<const DictionaryFile> DictionaryFile::from_bytes(std::vector<uint8_t> bytes) {
  std::shared_ptr<DictionaryFile> file(new DictionaryFile());
  file->owned_ = std::move(bytes);
  // data_ points into owned_, which the object keeps for its whole lifetime, so the span stays
  // valid.
  file->data_ = file->owned_.data();
  file->size_ = file->owned_.size();
  return file;
}

DictionaryFile::~DictionaryFile() {
  if (mapping_ != nullptr) ::munmap(mapping_, size_);
}

Result<std::shared_ptr<const DictionaryFile>> open_dictionary_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(Error::io(errno, kIoContext));
  // The descriptor is closed on every return; a mapping made from it stays valid after the close.
  FdCloser closer{fd};

  struct stat info {};
  if (::fstat(fd, &info) != 0) return fail(Error::io(errno, kIoContext));
  // A directory can be opened read-only, so it is refused here with EISDIR before any mapping is
  // tried.
  if (S_ISDIR(info.st_mode)) return fail(Error::io(EISDIR, kIoContext));

  std::shared_ptr<DictionaryFile> file(new DictionaryFile());
  const auto size = static_cast<size_t>(info.st_size);
  if (size == 0) return file;

  void* mapping = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  // On failure the partly built file is dropped, and the closer still closes the descriptor.
  if (mapping == MAP_FAILED) return fail(Error::io(errno, kIoContext));
  file->mapping_ = mapping;
  file->data_ = static_cast<const uint8_t*>(mapping);
  file->size_ = size;
  return file;
}

}  // namespace varezuzad::dic
