// Texts the fuzz targets analyse and seed the analysis target with: sentences of the sample
// dictionary's words, and text touching every character category and every input rewrite of
// the default settings (full-width and half-width forms, separate sound marks, prolonged
// sound marks, yomigana, numerals, white space runs, symbols, characters above the BMP).
#pragma once

#include <span>
#include <string_view>

namespace varezuzad::fuzz {

// One text with a bit of everything, for targets whose input is not text.
extern const std::string_view kMixedText;

std::span<const std::string_view> sample_texts();

}  // namespace varezuzad::fuzz
