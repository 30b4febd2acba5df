/*
 * Opens a source and refills its buffer. `open` either borrows the memory bytes as one window that
 * is already exhausted, or opens a descriptor with a heap buffer of at least one byte. `read_more`
 * then moves the unread bytes to the front, or doubles the buffer when they fill it, and appends
 * the result of one read(2). At end of file it closes the descriptor. Moving a reader hands over
 * the descriptor, so only one reader closes it.
 */
#include "dic/build/data_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <utility>

#include "util/unicode.h"

namespace varezuzad::build {

std::string DataSource::report_name() const {
  if (kind == Kind::Bytes) return "memory (" + std::to_string(bytes.size()) + " bytes)";
  return unicode::is_valid_utf8(path) ? path : std::string();
}

Result<SourceReader> SourceReader::open(const DataSource& source, size_t buffer) {
  SourceReader reader;
  if (source.kind == DataSource::Kind::Bytes) {
    reader.data_ = source.bytes.data();
    reader.end_ = source.bytes.size();
    reader.size_ = source.bytes.size();
    // A memory source starts exhausted, so `read_more` returns false at once and a parser treats
    // the whole window as complete.
    reader.exhausted_ = true;
    return reader;
  }
  const int fd = ::open(source.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(Error::io(errno, "IO Error"));
  // From here the reader owns the descriptor, so each failing return below closes it through the
  // destructor.
  reader.fd_ = fd;
  struct stat info {};
  if (::fstat(fd, &info) != 0) return fail(Error::io(errno, "IO Error"));
  if (S_ISDIR(info.st_mode)) return fail(Error::io(EISDIR, "IO Error"));
  // Only regular files report a size; a pipe keeps 0.
  if (S_ISREG(info.st_mode)) reader.size_ = static_cast<uint64_t>(info.st_size);
  // A request of 0 would leave no room to read into, and doubling it would stay 0.
  reader.capacity_ = std::max<size_t>(buffer, 1);
  reader.buffer_ = std::make_unique_for_overwrite<char[]>(reader.capacity_);
  reader.data_ = reader.buffer_.get();
  return reader;
}

SourceReader::SourceReader(SourceReader&& other) noexcept { *this = std::move(other); }

SourceReader& SourceReader::operator=(SourceReader&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    buffer_ = std::move(other.buffer_);
    capacity_ = std::exchange(other.capacity_, 0);
    data_ = std::exchange(other.data_, nullptr);
    begin_ = std::exchange(other.begin_, 0);
    end_ = std::exchange(other.end_, 0);
    // The moved-from reader ends exhausted with descriptor -1, so its destructor closes nothing
    // and its `read_more` returns false.
    exhausted_ = std::exchange(other.exhausted_, true);
    consumed_ = std::exchange(other.consumed_, 0);
    size_ = std::exchange(other.size_, 0);
    progress_ = std::exchange(other.progress_, nullptr);
    step_ = std::move(other.step_);
  }
  return *this;
}

SourceReader::~SourceReader() { close(); }

void SourceReader::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

Result<bool> SourceReader::read_more() {
  if (exhausted_) return false;
  char* const buffer = buffer_.get();
  const size_t unread = end_ - begin_;
  // A full buffer doubles and its bytes are copied to the front. For example, 1 MiB unread in a 1
  // MiB buffer gives a 2 MiB buffer with 1 MiB free.
  if (unread == capacity_) {
    // One record fills the whole buffer: make room for the rest of it.
    auto larger = std::make_unique_for_overwrite<char[]>(capacity_ * 2);
    std::memcpy(larger.get(), buffer + begin_, unread);
    buffer_ = std::move(larger);
    capacity_ *= 2;
    data_ = buffer_.get();
  } else if (begin_ > 0) {
    std::memmove(buffer, buffer + begin_, unread);
  }
  begin_ = 0;
  end_ = unread;
  while (true) {
    const ssize_t got = ::read(fd_, buffer_.get() + end_, capacity_ - end_);
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(Error::io(errno, "IO Error"));
    }
    // End of file: the window keeps its unread bytes for the parser's last pass.
    if (got == 0) {
      exhausted_ = true;
      close();
      return false;
    }
    end_ += static_cast<size_t>(got);
    // Progress reports the bytes consumed, not the bytes read.
    if (progress_ != nullptr && *progress_) (*progress_)(step_, consumed_, size_);
    return true;
  }
}

}  // namespace varezuzad::build
