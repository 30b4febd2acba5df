/*
 * Draws a build's progress as one line on standard error that each callback rewrites in place,
 * throttled in time and erased when the display is destroyed.
 */
#include "dic/build/terminal_progress.h"

#include <unistd.h>

#include <cstdio>

namespace varezuzad::build {
namespace {

void write_all(std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
    if (written <= 0) return;  // a display may fail quietly
    text.remove_prefix(static_cast<size_t>(written));
  }
}

// Carriage return, then the terminal escape that clears to the end of the line.
constexpr std::string_view kEraseLine = "\r\x1b[K";

}  // namespace

TerminalProgress::TerminalProgress() : enabled_(::isatty(STDERR_FILENO) == 1) {}

TerminalProgress::~TerminalProgress() {
  if (shown_) write_all(kEraseLine);
}

BuildProgress TerminalProgress::callback() {
  if (!enabled_) return {};
  return [this](std::string_view step, uint64_t done, uint64_t total) { show(step, done, total); };
}

void TerminalProgress::show(std::string_view step, uint64_t done, uint64_t total) {
  const auto now = std::chrono::steady_clock::now();
  const bool new_step = step != step_;
  // A new step always draws at once; within a step, lines come at most every 100 ms.
  if (!new_step && now - last_ < std::chrono::milliseconds(100)) return;
  last_ = now;
  step_ = step;
  std::string line(kEraseLine);
  line += step;
  if (total > 0) {
    constexpr int kWidth = 30;
    // Clamped to 1 once done reaches total; done 42 of 100 fills 12 of 30 cells (12.6 truncated)
    // and prints " 42.0%".
    const double share = done >= total ? 1.0 : static_cast<double>(done) / static_cast<double>(total);
    const int filled = static_cast<int>(share * kWidth);
    char percent[16];
    std::snprintf(percent, sizeof percent, "%5.1f%%", share * 100);
    line += " [" + std::string(filled, '#') + std::string(kWidth - filled, '.') + "] " + percent;
  }
  write_all(line);
  shown_ = true;
}

}  // namespace varezuzad::build
