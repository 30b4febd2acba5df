// A build's progress drawn on standard error, for the front ends (the Python build functions,
// the build tool): one line rewritten in place, "reading lexicon.csv [######......]  42.0%",
// or the step alone when its length is unknown. Nothing is drawn unless standard error is a
// terminal; the line is redrawn at most ten times a second and erased when the display is
// destroyed. Writes with write(2), not through any stream buffer. One build at a time.
#pragma once

#include <chrono>
#include <string>

#include "dic/build/progress.h"

namespace varezuzad::build {

class TerminalProgress {
 public:
  TerminalProgress();
  ~TerminalProgress();
  TerminalProgress(const TerminalProgress&) = delete;
  TerminalProgress& operator=(const TerminalProgress&) = delete;

  // The callback to give the builder; empty when standard error is no terminal. It refers to
  // this display, which must outlive the build.
  BuildProgress callback();

 private:
  void show(std::string_view step, uint64_t done, uint64_t total);

  bool enabled_;
  bool shown_ = false;
  std::string step_;
  std::chrono::steady_clock::time_point last_{};
};

}  // namespace varezuzad::build
