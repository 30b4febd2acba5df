// DictionaryFile: the read-only bytes of one dictionary file, memory-mapped whole (or held in
// memory for empty files and for dictionaries made in memory).
//
// Every view into a loaded dictionary borrows these bytes, so the file is held through a
// shared pointer by everything read from it and unmapped when the last holder releases it.
// The mapping is read-only and shared: nothing ever writes the file.
//
// Thread-safety: immutable; any number of threads may read it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "util/error.h"

namespace varezuzad::dic {

class DictionaryFile {
 public:
  // Bytes held in memory (an in-memory dictionary or a test fixture).
  static std::shared_ptr<const DictionaryFile> from_bytes(std::vector<uint8_t> bytes);

  DictionaryFile(const DictionaryFile&) = delete;
  DictionaryFile& operator=(const DictionaryFile&) = delete;
  ~DictionaryFile();

  std::span<const uint8_t> bytes() const { return {data_, size_}; }
  size_t size() const { return size_; }

 private:
  friend Result<std::shared_ptr<const DictionaryFile>> open_dictionary_file(const std::string& path);
  DictionaryFile() = default;

  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  void* mapping_ = nullptr;  // non-null when the bytes are an mmap of `size_` bytes
  std::vector<uint8_t> owned_;
};

// Opens `path` read-only and maps the whole file read-only and shared. An empty file is not
// mapped (mmap refuses zero lengths) and yields empty bytes. Any operating-system failure is an
// `Io` error with the context "IO Error".
Result<std::shared_ptr<const DictionaryFile>> open_dictionary_file(const std::string& path);

}  // namespace varezuzad::dic
