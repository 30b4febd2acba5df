// PerThread<T>: storage owned by one object that gives every thread its own T.
//
// A thread's T is made on that thread's first call to local() and lives until the owner is
// destroyed, which destroys the T of every thread that used it — threads still running and
// threads long gone alike. Nothing is registered with the threads themselves, so no
// thread-exit hook can reach an owner that is already gone. Threads are told apart by their
// id; a new thread that inherits the id of one that ended takes over its T, which the ended
// thread can no longer be using.
//
// Thread-safety: local() may be called from any number of threads at once (a short lock
// around the lookup); each T is used only by its own thread. The owner must outlive every
// call in progress on it (a Python object is kept alive by its callers for that long).
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace varezuzad::py {

template <class T>
class PerThread {
 public:
  PerThread() = default;
  PerThread(const PerThread&) = delete;
  PerThread& operator=(const PerThread&) = delete;

  // This thread's T; on the thread's first call, the one `make()` returns (a std::unique_ptr<T>).
  // If make() throws, nothing is stored and the exception propagates.
  template <class Make>
  T& local(Make&& make) {
    const std::thread::id thread = std::this_thread::get_id();
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = values_.find(thread);
    if (found == values_.end()) found = values_.emplace(thread, make()).first;
    return *found->second;
  }

  // The number of threads that have a T.
  size_t size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return values_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::thread::id, std::unique_ptr<T>> values_;
};

}  // namespace varezuzad::py
