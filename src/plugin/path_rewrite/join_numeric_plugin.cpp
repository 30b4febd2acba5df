#include "plugin/path_rewrite/join_numeric_plugin.h"

#include <string>
#include <string_view>

#include "analysis/result_node.h"
#include "dic/format/string_ptr.h"
#include "plugin/path_rewrite/existing_pos.h"
#include "plugin/path_rewrite/join_numeric/numeric_parser.h"
#include "plugin/settings.h"
#include "util/unicode.h"

namespace varezuzad::plugin {
namespace {

using analysis::Path;
using analysis::PathJoiner;
using join_numeric::NumericParser;

// Whether every character of the node is NUMERIC, or every one KANJINUMERIC.
bool is_numeric(const input_text::InputBuffer& buffer, const analysis::ResultNode& node) {
  if (node.begin() >= node.end()) return false;
  uint32_t common = ~uint32_t{0};
  for (size_t c = node.begin(); c < node.end(); ++c) common &= buffer.cat_of(c).bits;
  return (common & (dic::CategoryType::kNumeric | dic::CategoryType::kKanjiNumeric)) != 0;
}

// Whether the node's normalized form can be "," or ".". A dictionary word that is its own
// normalized form answers from its headword, compared in place in the Strings part; only other
// words read their form.
bool may_be_separator(const analysis::ResultNode& node, const dic::LexiconSet& lexicon) {
  const dic::WordInfoData& info = node.info;
  if (node.is_oov() || node.strings.has_normalized_form()) return true;
  if (!info.subset.has(dic::InfoSubset::kNormalizedForm) || !info.subset.has(dic::InfoSubset::kSurface)) return true;
  if (info.normalized_form_word_id != node.word_id()) return true;
  if (info.headword.length != 1) return false;
  const auto strings = lexicon.strings_of(dic::WordId(node.word_id()).dictionary_id());
  // An unreadable headword is left to the normal read, which reports it.
  if (!strings || info.headword.offset * uint64_t{2} + 2 > strings->size()) return true;
  return dic::string_equals(*strings, info.headword, u",") || dic::string_equals(*strings, info.headword, u".");
}

// Feeds `text` to the parser; false at the first character it refuses.
bool feed(NumericParser& parser, std::string_view text) {
  size_t pos = 0;
  while (pos < text.size()) {
    if (!parser.append(unicode::decode_utf8(text, pos))) return false;
  }
  return true;
}

class Rewriter {
 public:
  Rewriter(const JoinNumericPlugin& plugin, const input_text::InputBuffer& buffer, const dic::LexiconSet& lexicon)
      : plugin_(plugin), buffer_(buffer), lexicon_(lexicon) {}

  Result<Path> run(Path nodes) {
    PathJoiner path(std::move(nodes));
    ptrdiff_t begin = -1;
    comma_as_digit_ = true;
    period_as_digit_ = true;
    // Index path.size() stands for the end of the path, which ends a run as a non-numeric node does.
    for (ptrdiff_t i = 0; i <= static_cast<ptrdiff_t>(path.size()); ++i) {
      const bool at_end = i == static_cast<ptrdiff_t>(path.size());
      // Most nodes are neither numeric nor a separator: their forms are not read at all.
      const bool numeric = !at_end && is_numeric(buffer_, path[i]);
      std::string_view s;
      if (!at_end && (numeric || may_be_separator(path[i], lexicon_))) {
        VZ_ASSIGN_OR_RETURN(s, path[i].normalized_form(lexicon_));
      }
      if (numeric || (comma_as_digit_ && s == ",") || (period_as_digit_ && s == ".")) {
        if (begin < 0) {
          parser_.clear();
          begin = i;
        }
        if (!feed(parser_, s)) {
          if (separate_refused_separator()) i = begin - 1;
          begin = -1;
        }
        continue;
      }
      if (begin >= 0) {
        if (parser_.done()) {
          VZ_RETURN_IF_ERROR(join(path, begin, i));
          i = begin + 1;
        } else {
          VZ_ASSIGN_OR_RETURN(bool trailing, ends_with_refused_separator(path, i));
          if (trailing) {
            VZ_RETURN_IF_ERROR(join(path, begin, i - 1));
            i = begin + 2;
          } else if (separate_refused_separator()) {
            // A comma group left short at the end of the run (5,10): as when reading fails.
            i = begin - 1;
            begin = -1;
            continue;
          }
        }
      }
      begin = -1;
      if (s != ",") comma_as_digit_ = true;
      if (s != ".") period_as_digit_ = true;
    }
    return path.take();
  }

 private:
  // After the parser refused a "," or ".": when that character was still read as part of a
  // number, makes it a separator and answers true, so that the run is read again from its first
  // node. The flags turn back only at a node after the run, so a run is read at most three
  // times: a refused character inside a node's own normalized form (a word normalized to
  // 192.168.0.1) leaves the run unjoined instead of reading it forever.
  bool separate_refused_separator() {
    if (parser_.error() == NumericParser::ParseError::Point && period_as_digit_) {
      period_as_digit_ = false;
      return true;
    }
    if (parser_.error() == NumericParser::ParseError::Comma && comma_as_digit_) {
      comma_as_digit_ = false;
      return true;
    }
    return false;
  }

  // Whether the node before `end` is the "," or "." that made the run fail at its end.
  Result<bool> ends_with_refused_separator(PathJoiner& path, ptrdiff_t end) {
    VZ_ASSIGN_OR_RETURN(std::string_view last, path[end - 1].normalized_form(lexicon_));
    return (parser_.error() == NumericParser::ParseError::Comma && last == ",") ||
           (parser_.error() == NumericParser::ParseError::Point && last == ".");
  }

  Status join(PathJoiner& path, ptrdiff_t b, ptrdiff_t e) {
    if (b >= e) return {};  // a run of nothing but the refused separator
    if (path[b].info.pos_id != plugin_.numeral_pos_id()) return {};
    const bool several = e - b >= 2;
    if (plugin_.enable_normalize()) {
      const std::string text = parser_.normalized();
      VZ_ASSIGN_OR_RETURN(std::string_view first, path[b].normalized_form(lexicon_));
      if (!several && text == first) return {};
      return path.concat_nodes(b, e, std::string_view(text), lexicon_);
    }
    if (!several) return {};
    return path.concat_nodes(b, e, std::nullopt, lexicon_);
  }

  const JoinNumericPlugin& plugin_;
  const input_text::InputBuffer& buffer_;
  const dic::LexiconSet& lexicon_;
  NumericParser parser_;
  bool comma_as_digit_ = true;
  bool period_as_digit_ = true;
};

}  // namespace

Status JoinNumericPlugin::set_up(const nlohmann::json& settings, const config::Config&, dic::Grammar& grammar) {
  const SettingsReader reader(settings, "PluginSettings");
  VZ_ASSIGN_OR_RETURN(enable_normalize_, reader.bool_or("enableNormalize", true));
  static const std::string kNumeral[] = {"名詞", "数詞", "*", "*", "*", "*"};
  VZ_ASSIGN_OR_RETURN(numeral_pos_id_, find_existing_pos(grammar, kNumeral));
  return {};
}

Result<Path> JoinNumericPlugin::rewrite(const input_text::InputBuffer& buffer, Path path, const analysis::Lattice&,
                                        const dic::LexiconSet& lexicon) const {
  return Rewriter(*this, buffer, lexicon).run(std::move(path));
}

}  // namespace varezuzad::plugin
