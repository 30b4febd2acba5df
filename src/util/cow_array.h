// CowArray<T>: a typed little-endian view of `count` elements inside read-only bytes (usually a
// memory-mapped dictionary part) that copies itself on the first write.
//
// When the first element is aligned for T (and the host is little-endian) the array borrows the
// bytes in place; otherwise the elements are decoded into owned storage at construction. A
// write to a borrowed array first copies the whole array, so the underlying bytes are never
// written. A borrowing array does not own its bytes: whoever holds the mapping must outlive it.
//
// Thread-safety: reads may run concurrently; writes need exclusive access (they happen only
// while a dictionary is being assembled).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>
#include <vector>

#include "util/little_endian.h"

namespace varezuzad {

template <typename T>
class CowArray {
  static_assert(std::is_integral_v<T>, "CowArray holds little-endian integers");

 public:
  CowArray() = default;

  // A view of `count` elements starting at `offset` in `bytes`. The range must lie inside
  // `bytes` (callers compute `count` from the part size).
  static CowArray from_bytes(std::span<const uint8_t> bytes, size_t offset, size_t count) {
    CowArray array;
    array.size_ = count;
    const uint8_t* start = bytes.data() + offset;
    if (std::endian::native == std::endian::little &&
        reinterpret_cast<uintptr_t>(start) % alignof(T) == 0) {
      array.data_ = reinterpret_cast<const T*>(start);
      return array;
    }
    array.owned_.resize(count);
    for (size_t i = 0; i < count; ++i) array.owned_[i] = load_le<T>(start + i * sizeof(T));
    array.data_ = array.owned_.data();
    array.is_owned_ = true;
    return array;
  }

  CowArray(const CowArray& other) { *this = other; }
  CowArray(CowArray&& other) noexcept { *this = std::move(other); }
  CowArray& operator=(const CowArray& other) {
    if (this == &other) return *this;
    size_ = other.size_;
    is_owned_ = other.is_owned_;
    owned_ = other.owned_;
    data_ = is_owned_ ? owned_.data() : other.data_;
    return *this;
  }
  CowArray& operator=(CowArray&& other) noexcept {
    if (this == &other) return *this;
    size_ = other.size_;
    is_owned_ = other.is_owned_;
    owned_ = std::move(other.owned_);
    data_ = is_owned_ ? owned_.data() : other.data_;
    other.data_ = nullptr;
    other.size_ = 0;
    other.is_owned_ = false;
    other.owned_.clear();
    return *this;
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const T* data() const { return data_; }
  std::span<const T> view() const { return {data_, size_}; }
  // Unchecked element read; `index` must be below size().
  T operator[](size_t index) const { return data_[index]; }

  // True while the array still reads the bytes it was made from.
  bool is_borrowed() const { return !is_owned_ && data_ != nullptr; }

  // Writes one element, copying the whole array into owned storage first if it is borrowed.
  // `index` must be below size().
  void set(size_t index, T value) {
    make_owned();
    owned_[index] = value;
  }

 private:
  void make_owned() {
    if (is_owned_) return;
    owned_.assign(data_, data_ + size_);
    data_ = owned_.data();
    is_owned_ = true;
  }

  const T* data_ = nullptr;
  size_t size_ = 0;
  bool is_owned_ = false;
  std::vector<T> owned_;
};

}  // namespace varezuzad
