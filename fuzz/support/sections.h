// Fuzz inputs that carry several texts (a matrix and a lexicon, three definition files): the
// texts are separated by NUL bytes, which none of these text formats needs, so libFuzzer's
// byte mutations edit each text in place and now and then move a border.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace varezuzad::fuzz {

// The first `count` NUL-separated sections of `data`: section `count - 1` takes the rest of the
// input, NULs included, and sections beyond the input's last NUL are empty.
std::vector<std::string_view> split_sections(const uint8_t* data, size_t size, size_t count);

// The input whose sections are `parts` (the inverse of split_sections for texts without NUL).
std::string join_sections(const std::vector<std::string_view>& parts);

}  // namespace varezuzad::fuzz
