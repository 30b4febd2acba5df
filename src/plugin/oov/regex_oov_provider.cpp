/*
 * Configures one regex-driven OOV provider and proposes at most one word per position. set_up
 * reads every setting, checks ids, cost and part of speech, and compiles the anchored pattern
 * before storing anything, so a failing set_up leaves the fields as they were. provide_oov reads
 * only those fields and the caller's buffer, searches a window that starts at the position, and
 * appends one node covering the match unless a word of that length already begins there; it
 * returns the number of nodes appended.
 */
#include "plugin/oov/regex_oov_provider.h"

#include <string>
#include <vector>

#include "dic/grammar.h"
#include "plugin/oov/word_param_checks.h"
#include "plugin/plugin_error.h"
#include "plugin/pos_resolution.h"
#include "plugin/settings.h"

namespace varezuzad::plugin {
namespace {

constexpr const char* kRecord = "RegexProviderConfig";

}  // namespace

Status RegexOovProvider::set_up(const nlohmann::json& settings, const config::Config&, dic::Grammar& grammar) {
  const SettingsReader reader(settings, kRecord);
  VZ_ASSIGN_OR_RETURN(std::vector<std::string> pos, reader.required_strings("pos"));
  VZ_ASSIGN_OR_RETURN(int64_t left_id, reader.required_int("leftId"));
  VZ_ASSIGN_OR_RETURN(int64_t right_id, reader.required_int("rightId"));
  VZ_ASSIGN_OR_RETURN(int64_t cost, reader.required_int("cost"));
  VZ_ASSIGN_OR_RETURN(std::optional<std::string> regex, reader.optional_string("regex"));
  if (!regex) return fail(reader.missing("regex"));
  VZ_ASSIGN_OR_RETURN(uint64_t max_length, reader.size_or("maxLength", 32));
  VZ_ASSIGN_OR_RETURN(bool debug, reader.bool_or("debug", false));
  VZ_ASSIGN_OR_RETURN(size_t boundaries, reader.variant_or("boundaries", {"strict", "relaxed"}, 0));
  VZ_ASSIGN_OR_RETURN(UserPosMode mode, read_user_pos_mode(reader));

  // A pattern already starting with '^' is kept as it is; "[0-9]+" becomes "^[0-9]+". This text is
  // what pattern() returns and what error messages quote.
  std::string pattern = regex->starts_with('^') ? std::move(*regex) : "^" + *regex;
  VZ_ASSIGN_OR_RETURN(const CheckedWordParams params, check_word_params(grammar, left_id, right_id, cost));
  VZ_ASSIGN_OR_RETURN(uint16_t pos_id, resolve_pos(grammar, pos, mode));
  auto compiled = RegexPattern::compile(pattern);
  if (!compiled) {
    return fail(plugin_error(PluginErrorKind::InvalidDataFormat,
                             "regex " + pattern + " is invalid: " + std::move(compiled.error())));
  }

  left_id_ = params.left_id;
  right_id_ = params.right_id;
  cost_ = params.cost;
  pos_id_ = pos_id;
  max_length_ = max_length;
  debug_ = debug;
  boundaries_ = boundaries == 0 ? BoundaryMode::Strict : BoundaryMode::Relaxed;
  pattern_ = std::move(pattern);
  regex_ = std::move(*compiled);
  return {};
}

Result<size_t> RegexOovProvider::provide_oov(const input_text::InputBuffer& buffer, size_t p, uint64_t other_words,
                                             std::vector<analysis::Node>& nodes) const {
  // In strict mode only the first character of a same-category run may start a match.
  if (boundaries_ == BoundaryMode::Strict && p > 0 &&
      buffer.cat_continuous_len(p - 1) == buffer.cat_continuous_len(p) + 1) {
    // Lengths fall by one along a run: over characters 5..7 they are 3, 2, 1, so at p = 6 the
    // previous length 3 equals 2 + 1 and p lies inside the run.
    return size_t{0};
  }
  const size_t n = buffer.char_count();
  // The window holds at most max_length_ characters from p, clipped at the end: with 10
  // characters, p = 4 and maxLength 3 it is 4..7; with maxLength 32 it is 4..10.
  const size_t last = max_length_ < n - p ? p + max_length_ : n;
  const std::string_view s = buffer.curr_slice_c(p, last);

  RegexPattern::Span match[1];
  if (!regex_.search(s, 0, match)) return size_t{0};
  // A match that does not start at the slice start makes no word; with debug set it fails instead,
  // carrying the match's byte offset.
  if (match[0].begin != 0) {
    if (!debug_) return size_t{0};
    return fail(Error::invalid_data_format(
        "in input " + std::string(s) + " regex " + pattern_ + " matched non-starting text in non-starting position: " +
            std::string(s.substr(match[0].begin, match[0].end - match[0].begin)),
        static_cast<int64_t>(match[0].begin)));
  }
  // The match end is a byte offset within the slice; adding p's byte offset and mapping back gives
  // the end character, e.g. p = 2 at byte 6 with three 3-byte characters matched gives byte 15, e
  // = 5 and k = 3.
  const size_t e = buffer.byte_to_char(buffer.char_to_byte(p) + match[0].end);
  const size_t k = e - p;
  // A match of no characters makes no word: lattice words hold at least one character.
  if (k == 0) return size_t{0};
  // Bit k-1 of other_words marks a word of k characters already beginning here; bit 63 covers
  // every length from 64 up, so then the nodes already in the vector are searched for one ending
  // at e.
  if (k < 64) {
    if ((other_words >> (k - 1)) & 1) return size_t{0};
  } else if ((other_words >> 63) & 1) {
    for (const analysis::Node& node : nodes) {
      if (node.end == e) return size_t{0};
    }
  }
  nodes.push_back(analysis::Node{analysis::Node::oov_word_id(pos_id_), static_cast<uint16_t>(p),
                                 static_cast<uint16_t>(e), static_cast<uint16_t>(left_id_),
                                 static_cast<uint16_t>(right_id_), cost_});
  return size_t{1};
}

}  // namespace varezuzad::plugin
