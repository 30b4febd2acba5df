// The use state every Python-visible object carries: free, shared by readers, or taken by one
// writer. Taking it is one atomic compare-and-swap; a conflicting caller fails at once instead
// of waiting (the GIL may be released while a writer runs, so waiting could deadlock).
//
// Methods take a guard at entry:
//   SharedUse use(self.state);    if (!use) return raise_runtime(kAlreadyMutablyBorrowed);
//   ExclusiveUse use(self.state); if (!use) return raise_runtime(kAlreadyBorrowed);
// and the guard gives the state back on every path when it goes out of scope.
#pragma once

#include <atomic>
#include <cstdint>

namespace varezuzad::py {

inline constexpr const char* kAlreadyBorrowed = "Already borrowed";
inline constexpr const char* kAlreadyMutablyBorrowed = "Already mutably borrowed";

class UseState {
 public:
  bool try_share() {
    int64_t current = count_.load(std::memory_order_relaxed);
    while (current >= 0) {
      if (count_.compare_exchange_weak(current, current + 1, std::memory_order_acquire)) return true;
    }
    return false;
  }
  void unshare() { count_.fetch_sub(1, std::memory_order_release); }

  bool try_take() {
    int64_t expected = 0;
    return count_.compare_exchange_strong(expected, kExclusive, std::memory_order_acquire);
  }
  void give_back() { count_.store(0, std::memory_order_release); }

  bool is_free() const { return count_.load(std::memory_order_acquire) == 0; }

 private:
  static constexpr int64_t kExclusive = -1;
  std::atomic<int64_t> count_{0};  // > 0: number of readers; -1: one writer
};

class SharedUse {
 public:
  explicit SharedUse(UseState& state) : state_(state.try_share() ? &state : nullptr) {}
  SharedUse(const SharedUse&) = delete;
  SharedUse& operator=(const SharedUse&) = delete;
  ~SharedUse() {
    if (state_ != nullptr) state_->unshare();
  }
  explicit operator bool() const { return state_ != nullptr; }

 private:
  UseState* state_;
};

class ExclusiveUse {
 public:
  explicit ExclusiveUse(UseState& state) : state_(state.try_take() ? &state : nullptr) {}
  ExclusiveUse(const ExclusiveUse&) = delete;
  ExclusiveUse& operator=(const ExclusiveUse&) = delete;
  ~ExclusiveUse() {
    if (state_ != nullptr) state_->give_back();
  }
  explicit operator bool() const { return state_ != nullptr; }

 private:
  UseState* state_;
};

}  // namespace varezuzad::py
