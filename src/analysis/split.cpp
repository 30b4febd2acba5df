#include "analysis/split.h"

#include "dic/lexicon_set.h"
#include "input_text/buffer.h"

namespace varezuzad::analysis {

Status append_split_parts(const ResultNode& morpheme, std::span<const uint32_t> list, const dic::LexiconSet& lexicon,
                          dic::InfoSubset subset, const input_text::InputBuffer& input, Path& out) {
  // The index-form length places the parts; make sure it is decoded.
  const dic::InfoSubset wanted{subset.bits | dic::InfoSubset::kIndexFormLength};
  uint16_t begin_char = morpheme.node.begin;
  uint16_t begin_byte = morpheme.begin_byte;
  for (size_t k = 0; k < list.size(); ++k) {
    VZ_ASSIGN_OR_RETURN(dic::WordInfoData info, lexicon.word_info(dic::WordId(list[k]), wanted));
    uint16_t end_char = morpheme.node.end;
    uint16_t end_byte = morpheme.end_byte;
    if (k + 1 < list.size()) {
      // A damaged length must neither carry the part past the morpheme nor end it inside a
      // character: such an end moves on to the next character boundary.
      end_byte = static_cast<uint16_t>(std::min<size_t>(size_t{begin_byte} + info.index_form_length, morpheme.end_byte));
      end_char = static_cast<uint16_t>(input.byte_to_char(end_byte));
      if (input.char_to_byte(end_char) != end_byte) end_byte = static_cast<uint16_t>(input.char_to_byte(++end_char));
    }
    ResultNode part;
    part.node.word_id = list[k];
    part.node.begin = begin_char;
    part.node.end = end_char;
    part.node.left_id = ResultNode::kNoConnectionId;
    part.node.right_id = ResultNode::kNoConnectionId;
    part.node.cost = ResultNode::kJoinedCost;
    // The parts keep the morpheme's path cost, so the list's internal cost stays that of the
    // path before splitting.
    part.total_cost = morpheme.total_cost;
    part.begin_byte = begin_byte;
    part.end_byte = end_byte;
    part.info = std::move(info);
    out.push_back(std::move(part));
    begin_char = end_char;
    begin_byte = end_byte;
  }
  return {};
}

}  // namespace varezuzad::analysis
