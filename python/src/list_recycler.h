// ListRecycler: core morpheme lists given back when the Python lists a tokenizer filled are
// released, kept for its next results. A tokenizer hands its result over by swapping buffers
// with the list it fills; a list made new for every text would hand it empty buffers, to be
// grown again (input text, offset maps, per-character data, path) for every text. Recycled
// lists keep those capacities.
//
// The lists kept have room for at most kMaxHeldBytes of text between them (their buffers take
// some twenty times that), enough for a batch of short texts, so that the memory held stays
// small.
//
// Thread-safety: take() and give_back() may be called from any thread (a tokenizer works on
// a pool thread while the lists it made are released on the consumer's thread).
#pragma once

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "analysis/mlist.h"

namespace varezuzad::py {

class ListRecycler {
 public:
  static constexpr size_t kMaxHeldBytes = 256 * 1024;
  static constexpr size_t kMinBytesPerList = 256;  // what an empty list's buffers count for

  // A recycled list, or a new one over `context`.
  std::unique_ptr<analysis::MorphemeList> take(const analysis::AnalysisContext& context) {
    {
      std::lock_guard lock(mutex_);
      if (!spares_.empty()) {
        std::unique_ptr<analysis::MorphemeList> list = std::move(spares_.back());
        spares_.pop_back();
        held_bytes_ -= weight(*list);
        return list;
      }
    }
    return std::make_unique<analysis::MorphemeList>(context);
  }

  // Keeps `list` when nobody else reads its input and there is room.
  void give_back(std::unique_ptr<analysis::MorphemeList> list) {
    if (!list || list->shared_input().use_count() != 1) return;
    const size_t bytes = weight(*list);
    std::lock_guard lock(mutex_);
    if (held_bytes_ + bytes > kMaxHeldBytes) return;
    held_bytes_ += bytes;
    spares_.push_back(std::move(list));
  }

 private:
  static size_t weight(const analysis::MorphemeList& list) {
    return std::max(list.input().capacity(), kMinBytesPerList);
  }

  std::mutex mutex_;
  std::vector<std::unique_ptr<analysis::MorphemeList>> spares_;
  size_t held_bytes_ = 0;
};

}  // namespace varezuzad::py
