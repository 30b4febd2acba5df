/*
 * Implements ZeroedBuffer's ownership of an anonymous private mapping. Construction maps the
 * memory, moves hand the mapping over and leave the source empty, and release unmaps it and resets
 * every field. `mapped_` is nonzero only while a mapping is owned, which is what tells release
 * whether there is anything to unmap.
 */
#include "dic/build/zeroed_buffer.h"

#include <sys/mman.h>

#include <new>
#include <utility>

namespace varezuzad::build {

ZeroedBuffer::ZeroedBuffer(size_t size) : size_(size) {
  // A zero size maps nothing, since mmap refuses zero lengths; data() then stays null and the
  // destructor unmaps nothing.
  if (size == 0) return;
  void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) throw std::bad_alloc();
  ::madvise(memory, size, MADV_HUGEPAGE);  // a hint; without huge pages it only runs slower
  data_ = static_cast<uint8_t*>(memory);
  mapped_ = size;
}

ZeroedBuffer::ZeroedBuffer(ZeroedBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)) {}

ZeroedBuffer& ZeroedBuffer::operator=(ZeroedBuffer&& other) noexcept {
  if (this != &other) {
    // The current mapping is released first so that taking over the other one does not leak it.
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mapped_ = std::exchange(other.mapped_, 0);
  }
  return *this;
}

ZeroedBuffer::~ZeroedBuffer() { release(); }

void ZeroedBuffer::release() {
  // The length passed here is the one that was mapped, which keeps munmap in step with mmap.
  if (mapped_ > 0) ::munmap(data_, mapped_);
  data_ = nullptr;
  size_ = mapped_ = 0;
}

}  // namespace varezuzad::build
