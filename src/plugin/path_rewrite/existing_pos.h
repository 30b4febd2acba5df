// Looking up a configured part of speech among the grammar's existing entries, for plugins
// that may not add parts of speech (the path-rewrite plugins).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "dic/grammar.h"
#include "util/error.h"

namespace varezuzad::plugin {

// The id of the first entry equal to `pos` string by string. InvalidPartOfSpeech when `pos`
// does not have six strings or no entry matches; the message is the strings as a bracketed
// list of quoted strings: ["名詞", "数詞", "*", "*", "*", "*"].
Result<uint16_t> find_existing_pos(const dic::Grammar& grammar, std::span<const std::string> pos);

}  // namespace varezuzad::plugin
