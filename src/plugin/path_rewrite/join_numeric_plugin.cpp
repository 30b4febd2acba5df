#include "plugin/path_rewrite/join_numeric_plugin.h"

#include <string>
#include <string_view>

#include "analysis/result_node.h"
#include "plugin/path_rewrite/existing_pos.h"
#include "plugin/path_rewrite/join_numeric/numeric_parser.h"
#include "plugin/settings.h"
#include "util/unicode.h"

namespace varezuzad::plugin {
namespace {

using analysis::Path;
using join_numeric::NumericParser;

// Whether every character of the node is NUMERIC, or every one KANJINUMERIC.
bool is_numeric(const input_text::InputBuffer& buffer, const analysis::ResultNode& node) {
  if (node.begin() >= node.end()) return false;
  uint32_t common = ~uint32_t{0};
  for (size_t c = node.begin(); c < node.end(); ++c) common &= buffer.cat_of(c).bits;
  return (common & (dic::CategoryType::kNumeric | dic::CategoryType::kKanjiNumeric)) != 0;
}

// Whether the node's normalized form can be "," or ".", a single UTF-16 unit. A dictionary word
// that is its own normalized form answers from its headword pointer, without reading strings.
bool may_be_separator(const analysis::ResultNode& node) {
  const dic::WordInfoData& info = node.info;
  if (node.is_oov() || node.strings.has_normalized_form()) return true;
  if (!info.subset.has(dic::InfoSubset::kNormalizedForm) || !info.subset.has(dic::InfoSubset::kSurface)) return true;
  return info.normalized_form_word_id != node.word_id() || info.headword.length == 1;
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

  Result<Path> run(Path path) {
    ptrdiff_t begin = -1;
    bool comma_as_digit = true;
    bool period_as_digit = true;
    for (ptrdiff_t i = 0; i < static_cast<ptrdiff_t>(path.size()); ++i) {
      // Most nodes are neither numeric nor a separator: their forms are not read at all.
      const bool numeric = is_numeric(buffer_, path[i]);
      std::string_view s;
      if (numeric || may_be_separator(path[i])) {
        VZ_ASSIGN_OR_RETURN(s, path[i].normalized_form(lexicon_));
      }
      if (numeric || (comma_as_digit && s == ",") || (period_as_digit && s == ".")) {
        if (begin < 0) {
          parser_.clear();
          begin = i;
        }
        if (!feed(parser_, s)) {
          // Read the run again from its first node with the refused "." or "," as a separator.
          if (parser_.error() == NumericParser::ParseError::Point) {
            period_as_digit = false;
            i = begin - 1;
          } else if (parser_.error() == NumericParser::ParseError::Comma) {
            comma_as_digit = false;
            i = begin - 1;
          }
          begin = -1;
        }
        continue;
      }
      const bool is_comma = s == ",";
      const bool is_period = s == ".";
      if (begin >= 0) {
        if (parser_.done()) {
          VZ_ASSIGN_OR_RETURN(path, join(std::move(path), begin, i));
          i = begin + 1;
        } else {
          VZ_ASSIGN_OR_RETURN(bool trailing, ends_with_refused_separator(path, i));
          if (trailing) {
            VZ_ASSIGN_OR_RETURN(path, join(std::move(path), begin, i - 1));
            i = begin + 2;
          }
        }
      }
      begin = -1;
      if (!is_comma) comma_as_digit = true;
      if (!is_period) period_as_digit = true;
    }
    if (begin >= 0) {
      const auto n = static_cast<ptrdiff_t>(path.size());
      if (parser_.done()) {
        VZ_ASSIGN_OR_RETURN(path, join(std::move(path), begin, n));
      } else {
        VZ_ASSIGN_OR_RETURN(bool trailing, ends_with_refused_separator(path, n));
        if (trailing) {
          VZ_ASSIGN_OR_RETURN(path, join(std::move(path), begin, n - 1));
        }
      }
    }
    return path;
  }

 private:
  // Whether the node before `end` is the "," or "." that made the run fail at its end.
  Result<bool> ends_with_refused_separator(Path& path, ptrdiff_t end) {
    VZ_ASSIGN_OR_RETURN(std::string_view last, path[end - 1].normalized_form(lexicon_));
    return (parser_.error() == NumericParser::ParseError::Comma && last == ",") ||
           (parser_.error() == NumericParser::ParseError::Point && last == ".");
  }

  Result<Path> join(Path path, ptrdiff_t b, ptrdiff_t e) {
    if (b >= e) return path;  // a run of nothing but the refused separator
    if (path[b].info.pos_id != plugin_.numeral_pos_id()) return path;
    const bool several = e - b >= 2;
    if (plugin_.enable_normalize()) {
      const std::string text = parser_.normalized();
      VZ_ASSIGN_OR_RETURN(std::string_view first, path[b].normalized_form(lexicon_));
      if (!several && text == first) return path;
      return analysis::concat_nodes(std::move(path), b, e, std::string_view(text), lexicon_);
    }
    if (!several) return path;
    return analysis::concat_nodes(std::move(path), b, e, std::nullopt, lexicon_);
  }

  const JoinNumericPlugin& plugin_;
  const input_text::InputBuffer& buffer_;
  const dic::LexiconSet& lexicon_;
  NumericParser parser_;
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
