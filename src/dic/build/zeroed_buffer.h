// ZeroedBuffer: a large zero-filled byte array for the connection matrix's costs.
//
// The memory comes straight from the kernel (anonymous mmap), so it is zero without being
// written, and it asks for transparent huge pages: the matrix text lists costs column by
// column, so consecutive cells lie a whole row apart, and with 4 KiB pages nearly every store
// would miss the TLB. Move-only; one owner.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace varezuzad::build {

class ZeroedBuffer {
 public:
  ZeroedBuffer() = default;
  // A buffer of `size` zero bytes; the program stops (std::bad_alloc) when there is no memory,
  // as a vector would.
  explicit ZeroedBuffer(size_t size);
  ZeroedBuffer(ZeroedBuffer&& other) noexcept;
  ZeroedBuffer& operator=(ZeroedBuffer&& other) noexcept;
  ZeroedBuffer(const ZeroedBuffer&) = delete;
  ZeroedBuffer& operator=(const ZeroedBuffer&) = delete;
  ~ZeroedBuffer();

  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  uint8_t operator[](size_t i) const { return data_[i]; }
  std::span<const uint8_t> bytes() const { return {data_, size_}; }

 private:
  void release();

  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t mapped_ = 0;
};

}  // namespace varezuzad::build
