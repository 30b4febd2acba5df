/*
 * Wraps PCRE2 compilation and matching. compile turns a UTF-8 pattern into code, JIT-compiled
 * where supported, held by a shared pointer, so copies of a RegexPattern share one compiled
 * pattern that is freed with the last copy. search runs that code on a text with the calling
 * thread's match block and copies the match and group offsets into the caller's spans.
 */
#include "plugin/regex_pattern.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>

namespace varezuzad::plugin {
namespace {

struct MatchDataDeleter {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

// One match block per thread, with room for every span search reports.
pcre2_match_data* thread_match_data() {
  // Created on a thread's first search and freed at thread exit; if creation fails the pointer is
  // null and search reports no match.
  thread_local std::unique_ptr<pcre2_match_data, MatchDataDeleter> data(
      pcre2_match_data_create(RegexPattern::kMaxSpans, nullptr));
  return data.get();
}

}  // namespace

void RegexPattern::CodeDeleter::operator()(void* code) const { pcre2_code_free(static_cast<pcre2_code*>(code)); }

std::expected<RegexPattern, std::string> RegexPattern::compile(std::string_view pattern) {
  int error_code = 0;
  PCRE2_SIZE error_offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                   PCRE2_UTF | PCRE2_UCP, &error_code, &error_offset, nullptr);
  if (code == nullptr) {
    PCRE2_UCHAR buffer[256];
    // A negative length (an unknown code, or a message longer than the buffer) falls back to
    // "error N" with the numeric code.
    const int length = pcre2_get_error_message(error_code, buffer, sizeof buffer);
    std::string message = length > 0 ? std::string(reinterpret_cast<const char*>(buffer), static_cast<size_t>(length))
                                     : "error " + std::to_string(error_code);
    return std::unexpected(message + " at offset " + std::to_string(error_offset));
  }
  // Best effort: without JIT support the interpreter runs the same pattern.
  (void)pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
  RegexPattern out;
  out.code_ = std::shared_ptr<void>(code, CodeDeleter());
  return out;
}

bool RegexPattern::search(std::string_view text, size_t start, std::span<Span> spans) const {
  auto* code = static_cast<const pcre2_code*>(code_.get());
  pcre2_match_data* data = thread_match_data();
  // A default-constructed RegexPattern has no code and never matches.
  if (code == nullptr || data == nullptr) return false;
  const auto subject = reinterpret_cast<PCRE2_SPTR>(text.data());
  int rc = pcre2_match(code, subject, text.size(), start, PCRE2_NO_UTF_CHECK, data, nullptr);
  // The JIT stack ran out, so the same search is rerun by the interpreter, which has its own
  // limits.
  if (rc == PCRE2_ERROR_JIT_STACKLIMIT) {
    rc = pcre2_match(code, subject, text.size(), start, PCRE2_NO_UTF_CHECK | PCRE2_NO_JIT, data, nullptr);
  }
  // rc == 0: more groups than the block holds; the spans it holds are still set.
  if (rc < 0) return false;
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
  const size_t pairs = std::min<size_t>({spans.size(), kMaxSpans, pcre2_get_ovector_count(data)});
  // Every span is reset first, so entries past the reported groups, or for groups that took no
  // part, read as kUnset.
  for (size_t k = 0; k < spans.size(); ++k) spans[k] = Span{};
  for (size_t k = 0; k < pairs; ++k) {
    if (ovector[2 * k] == PCRE2_UNSET) continue;
    spans[k] = Span{ovector[2 * k], ovector[2 * k + 1]};
  }
  return true;
}

}  // namespace varezuzad::plugin
