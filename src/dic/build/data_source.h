// Where a builder input (matrix or lexicon) comes from: a file path or bytes in memory.
//
// `SourceBytes` holds the data while it is parsed: a file is mapped read-only (an empty file
// is an empty view), in-memory bytes are borrowed and must outlive it. Not thread-safe to
// share while being moved; otherwise read-only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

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

class SourceBytes {
 public:
  // Maps a file source or borrows a memory source. A file that cannot be opened or mapped
  // fails with Io whose context is "IO Error".
  static Result<SourceBytes> open(const DataSource& source);

  SourceBytes(SourceBytes&& other) noexcept;
  SourceBytes& operator=(SourceBytes&& other) noexcept;
  SourceBytes(const SourceBytes&) = delete;
  SourceBytes& operator=(const SourceBytes&) = delete;
  ~SourceBytes();

  std::string_view view() const { return view_; }

 private:
  SourceBytes() = default;
  void* mapping_ = nullptr;
  size_t mapped_size_ = 0;
  std::string_view view_;
};

}  // namespace varezuzad::build
