/*
 * Splits a fuzz input at NUL bytes into a fixed number of texts, and joins texts back.
 */
#include "support/sections.h"

namespace varezuzad::fuzz {

// For "a\0b\0c\0d" and count 3 the sections are "a", "b" and "c\0d"; for "a" they are "a", "" and
// "". Count 0 gives an empty vector.
std::vector<std::string_view> split_sections(const uint8_t* data, size_t size, size_t count) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> sections;
  while (sections.size() + 1 < count) {
    const size_t nul = rest.find('\0');
    if (nul == std::string_view::npos) break;
    sections.push_back(rest.substr(0, nul));
    rest.remove_prefix(nul + 1);
  }
  sections.push_back(rest);
  sections.resize(count);
  return sections;
}

std::string join_sections(const std::vector<std::string_view>& parts) {
  std::string joined;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) joined += '\0';
    joined += parts[i];
  }
  return joined;
}

}  // namespace varezuzad::fuzz
