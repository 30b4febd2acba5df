/*
 * Runs the analysis over a text and reads back every result, so that reading faults show up under
 * the fuzzer. analyse_and_read tokenizes the text in modes C, B and A and checks each morpheme
 * list with read_list. For the mode C list only, it also splits every morpheme and looks up every
 * surface. read_entries walks the first entries of a dictionary and then feeds their headwords to
 * analyse_and_read. Every value read is folded into the volatile sink by the consume overloads,
 * and invariants are checked with expect.
 */
#include "support/exercise.h"

#include <string>
#include <vector>

#include "analysis/mlist.h"
#include "analysis/stateful_tokenizer.h"
#include "dic/lexicon_set.h"
#include "dic/word_id.h"
#include "input_text/buffer.h"
#include "support/fuzz_check.h"

namespace varezuzad::fuzz {
namespace {

using analysis::MorphemeList;
using analysis::SplitMode;
using dic::InfoSubset;

// Every byte read goes into this, so no read can be optimized away.
volatile uint64_t sink = 0;

// A hash with multiplier 31 over unsigned bytes, so every byte of the text is loaded; e.g.
// starting from 0, "ab" gives 97 * 31 + 98 = 3105.
void consume(std::string_view text) {
  uint64_t h = sink;
  for (char c : text) h = h * 31 + static_cast<unsigned char>(c);
  sink = h;
}

void consume(uint64_t value) { sink = sink * 31 + value; }

// A failed Result adds nothing; only a present value is read.
template <typename T>
void consume(const Result<T>& result) {
  if (result) consume(*result);
}

void consume(const dic::WordInfoData& info) {
  consume(info.pos_id);
  consume(info.normalized_form_word_id);
  consume(info.dictionary_form_word_id);
  consume(info.index_form_length);
  // Every id in each of the five lists is folded in, so each list is read from start to end.
  for (const auto* list : {&info.splits_a, &info.splits_b, &info.splits_c, &info.word_structure,
                           &info.synonym_group_ids}) {
    for (uint32_t id : *list) consume(id);
  }
  consume(info.user_data);
}

void consume_pos(const dic::Grammar& grammar, uint16_t pos_id) {
  // Checks that the id indexes the grammar's POS table before the fields are read, and reports
  // both the id and the table size if it does not.
  expect(pos_id < grammar.pos_count(), "POS id " + std::to_string(pos_id) + " is beyond the POS table (" +
                                           std::to_string(grammar.pos_count()) + " entries)");
  for (const std::string& field : grammar.pos(pos_id)) consume(field);
}

// The four forms of a standalone node (a form morpheme or a lookup result).
void consume_forms(analysis::ResultNode& node, const dic::LexiconSet& lexicon) {
  consume(node.headword(lexicon));
  consume(node.reading_form(lexicon));
  consume(node.normalized_form(lexicon));
  consume(node.dictionary_form(lexicon));
}

// Every attribute of every morpheme; `tiles` asks for the morphemes to cover the text in order.
void read_list(MorphemeList& list, const analysis::AnalysisContext& context, bool tiles) {
  const dic::LexiconSet& lexicon = *context.lexicon;
  // For example, "あい" is 6 bytes but 2 characters, so the byte size is never below the character
  // count.
  const size_t text_chars = list.input().original().size();  // an upper bound in characters
  size_t expected_begin = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    const size_t begin = list.begin(i), end = list.end(i);
    const size_t begin_byte = list.begin_byte(i), end_byte = list.end_byte(i);
    // Checks that each morpheme's character and byte ranges are ordered and lie inside the input
    // before anything is read through them.
    expect(begin <= end && begin_byte <= end_byte && end_byte <= list.input().original().size() && end <= text_chars,
           "morpheme " + std::to_string(i) + " has the offsets " + std::to_string(begin) + ".." + std::to_string(end) +
               " (bytes " + std::to_string(begin_byte) + ".." + std::to_string(end_byte) + ")");
    if (tiles) {
      // With tiling, every morpheme must start at the byte where the one before ended; morphemes
      // at bytes 0..3 and then 4..6 would fail at the second, because of the gap.
      expect(begin_byte == expected_begin, "morpheme " + std::to_string(i) + " begins at byte " +
                                               std::to_string(begin_byte) + ", the one before ended at " +
                                               std::to_string(expected_begin));
      expected_begin = end_byte;
    }
    consume(list.surface(i));
    consume(list.word_id(i));
    consume(static_cast<uint64_t>(list.dictionary_id(i)));
    consume(list.is_oov(i));
    consume_pos(*context.grammar, list.pos_id(i));
    consume(list.headword(i));
    consume(list.reading_form(i));
    consume(list.normalized_form(i));
    consume(list.dictionary_form(i));
    // The info already held in the path is read first. For a dictionary word the same info is then
    // read again from the lexicon with every field, so both routes are exercised.
    consume(list.path()[i].info);
    if (!list.is_oov(i)) {
      auto info = lexicon.word_info(dic::WordId(list.word_id(i)), InfoSubset{InfoSubset::kAll});
      if (info) consume(*info);
    }
    // Each form node is wrapped twice: the outer result may fail and the inner value may be
    // absent. Only a node that is present is read.
    for (auto form : {list.dictionary_form_node(i), list.normalized_form_node(i)}) {
      if (form && *form) {
        consume_pos(*context.grammar, (*form)->info.pos_id);
        consume_forms(**form, lexicon);
      }
    }
  }
  if (tiles) {
    // The last morpheme must end at the end of the input, so together the morphemes cover all of
    // it. An empty input with an empty list passes, as 0 == 0.
    expect(expected_begin == list.input().original().size(),
           "the morphemes end at byte " + std::to_string(expected_begin) + " of " +
               std::to_string(list.input().original().size()));
  }
  consume(static_cast<uint64_t>(list.get_internal_cost()));
}

// Splits every morpheme into modes A and B, as Morpheme.split does: the parts go into a list
// over a copy of the source's input.
void read_splits(const MorphemeList& list, const analysis::AnalysisContext& context) {
  // One parts list is reused for every morpheme and mode. Resetting its buffer and clearing its
  // path before each split keeps the parts of one split out of the next.
  MorphemeList parts(context);
  for (size_t i = 0; i < list.size(); ++i) {
    for (SplitMode mode : {SplitMode::A, SplitMode::B}) {
      parts.shared_input()->buffer = list.input();
      parts.mutable_path().clear();
      auto split = list.split_into(mode, i, parts.mutable_path());
      // The parts are read without the tiling check, because they cover only the span of the
      // morpheme that was split, not the whole input.
      if (split && *split) read_list(parts, context, false);
    }
  }
}

// Looks each surface up as Dictionary.lookup does.
void read_lookups(const MorphemeList& list, const analysis::AnalysisContext& context) {
  MorphemeList found(context);
  // The surfaces are copied out first, and the lookups fill a separate list, so the source list is
  // left as it was.
  std::vector<std::string> surfaces;
  for (size_t i = 0; i < list.size(); ++i) surfaces.emplace_back(list.surface(i));
  for (const std::string& surface : surfaces) {
    auto count = found.lookup_into(surface, InfoSubset{InfoSubset::kAll});
    // A failed lookup moves on to the next surface; found holds only the entries of the latest
    // lookup that succeeded.
    if (!count) continue;
    for (size_t i = 0; i < found.size(); ++i) {
      consume_pos(*context.grammar, found.pos_id(i));
      consume_forms(found.mutable_path()[i], *context.lexicon);
      consume(found.path()[i].info);
    }
  }
}

}  // namespace

void analyse_and_read(const analysis::AnalysisContext& context, std::string_view text) {
  // Cuts the text to the longest original the input buffer takes, in bytes, so a longer input is
  // analysed by its prefix. The cut may fall inside a UTF-8 sequence.
  text = text.substr(0, input_text::InputBuffer::kMaxOriginalLength);
  analysis::StatefulTokenizer tokenizer(context, false, SplitMode::C);
  MorphemeList list(context);
  // One tokenizer and one list serve all three modes. reset() before push_str starts each mode
  // from an empty input, and a failed tokenize or collect skips just that mode.
  for (SplitMode mode : {SplitMode::C, SplitMode::B, SplitMode::A}) {
    tokenizer.set_mode(mode);
    tokenizer.reset().push_str(text);
    if (!tokenizer.do_tokenize()) continue;
    if (!list.collect_results(tokenizer)) continue;
    read_list(list, context, true);
    if (mode == SplitMode::C) {
      read_splits(list, context);
      read_lookups(list, context);
    }
  }
}

// Reads at most limit entries, in the lexicon's iteration order. An entry whose info fails to read
// is skipped but still counts toward limit. Headwords are gathered during the walk and analysed
// only after it, so the iteration is not interleaved with analysis.
void read_entries(const dic::AssembledDictionary& dictionary, size_t limit) {
  const dic::LexiconSet& lexicon = dictionary.lexicon_set();
  const auto context = analysis::AnalysisContext::borrowing(dictionary);
  std::vector<std::string> headwords;
  dic::LexiconSet::EntryIterator entries = lexicon.iterate_entries();
  dic::WordId word_id;
  for (size_t n = 0; n < limit; ++n) {
    auto more = entries.next(word_id);
    // The walk ends on an iteration error as well as when the entries run out.
    if (!more || !*more) break;
    auto info = lexicon.word_info(word_id, InfoSubset{InfoSubset::kAll});
    if (!info) continue;
    consume(*info);
    consume_pos(dictionary.grammar(), info->pos_id);
    auto params = lexicon.word_params(word_id);
    if (params) consume(static_cast<uint64_t>(params->cost));
    // A bare node is given the word id and info, so that the form getters read through the same
    // code as they do for analysis results.
    analysis::ResultNode node;
    node.node.word_id = word_id.raw();
    node.info = std::move(*info);
    consume_forms(node, lexicon);
    if (auto headword = node.headword(lexicon)) headwords.emplace_back(*headword);
  }
  for (const std::string& headword : headwords) analyse_and_read(context, headword);
}

}  // namespace varezuzad::fuzz
