// Two pieces of work at once, for the dictionary builder and the converter's bulk helpers,
// on a machine whose second core would otherwise idle.
#pragma once

#include <exception>
#include <system_error>
#include <thread>

namespace varezuzad {

// Runs `second` on a thread of its own while `first` runs on the calling thread, and returns
// when both are done; without a thread to be had, runs `second` after `first`. Running out of
// memory in `second` is raised here, as it would be on the calling thread. The two must not
// share anything they write.
template <class First, class Second>
void run_side_by_side(First&& first, Second&& second) {
  std::exception_ptr failure;
  std::thread helper;
  try {
    helper = std::thread([&] {
      try {
        second();
      } catch (...) {
        failure = std::current_exception();
      }
    });
  } catch (const std::system_error&) {
  }
  // Joined however this scope is left.
  struct Joiner {
    std::thread& thread;
    ~Joiner() {
      if (thread.joinable()) thread.join();
    }
  } joiner{helper};
  const bool on_helper = helper.joinable();
  first();
  if (!on_helper) {
    second();
    return;
  }
  helper.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace varezuzad
