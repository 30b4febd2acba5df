// Progress of a dictionary build, for a display: which step runs and how far it has come.
//
// `done` and `total` count the bytes of the source a step reads, or are both 0 for a step
// whose length is not known in advance (resolution, writing). Called between pieces of work
// (about once per megabyte of input), by one thread at a time: the building thread, or the
// thread that reads a lexicon ahead of it. A display must be cheap and throttle its own output.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace varezuzad::build {

using BuildProgress = std::function<void(std::string_view step, uint64_t done, uint64_t total)>;

}  // namespace varezuzad::build
