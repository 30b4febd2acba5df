// Splitting one morpheme into the words of its A or B split list: the parts are laid end to
// end from the morpheme's begin, each as long as its entry's index form, the last one ending
// where the morpheme ends.
//
// Thread-safety: functions over caller-owned values.
#pragma once

#include <cstdint>
#include <span>

#include "analysis/result_node.h"
#include "dic/word_info/info_subset.h"
#include "util/error.h"

namespace varezuzad::input_text {
class InputBuffer;
}  // namespace varezuzad::input_text

namespace varezuzad::analysis {

// Appends one ResultNode per word id of `list` (absolute ids) to `out`. Parts carry left and
// right id 0xFFFF, cost 32767 and the morpheme's total cost. A word whose entry cannot be read
// fails the split (a corrupt dictionary); `out` may then hold some of the parts.
Status append_split_parts(const ResultNode& morpheme, std::span<const uint32_t> list, const dic::LexiconSet& lexicon,
                          dic::InfoSubset subset, const input_text::InputBuffer& input, Path& out);

}  // namespace varezuzad::analysis
