/*
 * Drives Lexicon::Lookup: the trie walk gives each key's group offset and end, and the group then
 * yields that key's word pointers one by one.
 */
#include "dic/lexicon/lexicon.h"

namespace varezuzad::dic {

Result<bool> Lexicon::Lookup::next(LexiconMatch& match) {
  while (true) {
    uint32_t pointer = 0;
    VZ_ASSIGN_OR_RETURN(const bool has_word, group_.next(pointer));
    if (has_word) {
      if (!lexicon_->contains(pointer)) return fail(Error::invalid_word_id(lexicon_->dictionary_id_, pointer));
      // Example: dictionary 2 and pointer 5 give (2 << 28) | 5 = 0x20000005.
      match.word_id = (lexicon_->dictionary_id_ << 28) | pointer;
      match.end = end_;
      return true;
    }
    uint32_t value = 0;
    size_t end = 0;
    if (!walk_.next(value, end)) return false;
    VZ_ASSIGN_OR_RETURN(group_, lexicon_->word_ids_.group(value));
    end_ = static_cast<uint32_t>(end);
  }
}

}  // namespace varezuzad::dic
