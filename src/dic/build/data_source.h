// Where a builder input (matrix or lexicon) comes from, and how it is read.
//
// A DataSource is a file path or bytes in memory. A SourceReader reads one in pieces: a file
// of any kind (a regular file, a named pipe, a process substitution) through a buffer with
// read(2), so that an input of gigabytes is never held whole and a pipe is read to its end
// rather than by a size it does not have; memory bytes are one piece, borrowed as they are.
// A parser looks at the unread bytes (`window`), consumes what it has used and asks for more
// (`read_more`) when a record runs past the end of the window. One reader per input; not
// thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "dic/build/progress.h"
#include "util/error.h"

namespace varezuzad::build {

struct DataSource {
  enum class Kind { Path, Bytes };
  Kind kind;
  std::string path;        // Kind::Path
  std::string_view bytes;  // Kind::Bytes (borrowed)

  static DataSource file(std::string path) { return DataSource{Kind::Path, std::move(path), {}}; }
  static DataSource memory(std::string_view bytes) { return DataSource{Kind::Bytes, {}, bytes}; }

  // The name recorded in the build report: the path text ("" when it is not valid UTF-8), or
  // "memory (N bytes)".
  std::string report_name() const;
};

class SourceReader {
 public:
  static constexpr size_t kDefaultBuffer = size_t{1} << 20;

  // Opens a file source, read `buffer` bytes at a time at first, or borrows a memory source
  // (which must outlive the reader). A file that cannot be opened, or a directory, fails with
  // Io whose context is "IO Error".
  static Result<SourceReader> open(const DataSource& source, size_t buffer = kDefaultBuffer);

  SourceReader(SourceReader&& other) noexcept;
  SourceReader& operator=(SourceReader&& other) noexcept;
  SourceReader(const SourceReader&) = delete;
  SourceReader& operator=(const SourceReader&) = delete;
  ~SourceReader();

  // The bytes read and not yet consumed. Views into it stay valid until the next consume or
  // read_more.
  std::string_view window() const { return {data_ + begin_, end_ - begin_}; }
  void consume(size_t bytes) {
    begin_ += bytes;
    consumed_ += bytes;
  }
  // Keeps the unread bytes and appends more from the source (the buffer grows when the unread
  // bytes fill it). Returns false, with the window unchanged, once the source is exhausted.
  // A failed read is an Io error whose context is "IO Error".
  Result<bool> read_more();
  bool exhausted() const { return exhausted_; }

  // Bytes consumed so far, and the source's size when it is known (a regular file or memory;
  // 0 otherwise).
  uint64_t consumed() const { return consumed_; }
  uint64_t size() const { return size_; }

  // Reports every read to `progress` (which must outlive the reader) as step `step`.
  void report_to(const BuildProgress* progress, std::string step) {
    progress_ = progress;
    step_ = std::move(step);
  }

 private:
  SourceReader() = default;
  void close();

  int fd_ = -1;
  std::unique_ptr<char[]> buffer_;  // file sources
  size_t capacity_ = 0;
  const char* data_ = nullptr;      // buffer_ or the borrowed bytes
  size_t begin_ = 0;
  size_t end_ = 0;
  bool exhausted_ = false;
  uint64_t consumed_ = 0;
  uint64_t size_ = 0;
  const BuildProgress* progress_ = nullptr;
  std::string step_;
};

}  // namespace varezuzad::build
