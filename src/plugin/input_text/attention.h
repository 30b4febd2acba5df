// Which characters the default input text plugin must look at closely: those whose NFKC quick
// check is not Yes, that have a non-zero canonical combining class, or that are uppercase (the
// plugin lowercases them). Any other character stays as it is.
//
// The rule asks ICU. Its answers for the BMP are computed when the project is built, by
// src/generate/attention_table_generator.cpp with the ICU the project links, into a bit table:
// neither a new process nor the analysis pays for the queries.
//
// Thread-safety: pure functions over constant data.
#pragma once

#include <unicode/uchar.h>
#include <unicode/unorm2.h>

#include <cstddef>
#include <cstdint>

namespace varezuzad::plugin {

inline bool is_uppercase(char32_t c) {
  if (c < 0x80) return c >= U'A' && c <= U'Z';
  if (c < 0xC0) return false;
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE) != 0;
}

inline bool quick_check_yes(char32_t c) {
  return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NFKC_QUICK_CHECK) == UNORM_YES;
}

// The rule itself, asking ICU.
inline bool needs_attention(char32_t c) {
  return !quick_check_yes(c) || u_getCombiningClass(static_cast<UChar32>(c)) != 0 || is_uppercase(c);
}

inline constexpr char32_t kAttentionTableEnd = 0x10000;  // the table covers the BMP
inline constexpr size_t kAttentionWords = kAttentionTableEnd / 64;

// Bit c (word c / 64, bit c % 64) is needs_attention(c) for every BMP code point c outside the
// surrogates, whose bits are clear. Generated at build time.
extern const uint64_t kAttentionBits[kAttentionWords];

// needs_attention from the table; every character above the BMP gets a look.
inline bool needs_look(char32_t c) {
  return c >= kAttentionTableEnd || ((kAttentionBits[c >> 6] >> (c & 63)) & 1) != 0;
}

}  // namespace varezuzad::plugin
