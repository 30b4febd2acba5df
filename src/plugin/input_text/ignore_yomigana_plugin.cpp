#include "plugin/input_text/ignore_yomigana_plugin.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "dic/grammar.h"
#include "plugin/plugin_error.h"
#include "plugin/settings.h"

namespace varezuzad::plugin {
namespace {

constexpr uint32_t kCodePointEnd = 0x110000;
constexpr uint32_t kSurrogateBegin = 0xD800;
constexpr uint32_t kSurrogateEnd = 0xE000;

void append_code_point(std::string& out, uint32_t c) {
  char escape[16];
  std::snprintf(escape, sizeof escape, "\\x{%X}", static_cast<unsigned>(c));
  out += escape;
}

// Appends the item for the code points [begin, end): one code point or a range.
void append_range(std::string& out, uint32_t begin, uint32_t end) {
  append_code_point(out, begin);
  if (end - begin > 1) {
    out += '-';
    append_code_point(out, end - 1);
  }
}

// "[" + items + "]" for every code point whose category set meets `mask`, adjacent ranges
// merged; an empty string when there is none. Surrogates, which are no characters, are left
// out.
std::string category_class(const dic::CharacterCategory& categories, uint32_t mask) {
  const std::vector<uint32_t>& boundaries = categories.boundaries();
  const std::vector<uint32_t>& sets = categories.sets();
  std::vector<std::pair<uint32_t, uint32_t>> ranges;
  for (size_t k = 0; k < sets.size(); ++k) {
    if ((sets[k] & mask) == 0) continue;
    const uint32_t begin = k == 0 ? 0 : boundaries[k - 1];
    const uint32_t end = std::min(k < boundaries.size() ? boundaries[k] : kCodePointEnd, kCodePointEnd);
    if (begin >= end) continue;
    if (!ranges.empty() && ranges.back().second == begin) {
      ranges.back().second = end;
    } else {
      ranges.emplace_back(begin, end);
    }
  }
  std::string items;
  for (const auto& [begin, end] : ranges) {
    if (begin < kSurrogateEnd && end > kSurrogateBegin) {
      if (begin < kSurrogateBegin) append_range(items, begin, kSurrogateBegin);
      if (end > kSurrogateEnd) append_range(items, kSurrogateEnd, end);
    } else {
      append_range(items, begin, end);
    }
  }
  return items.empty() ? items : "[" + items + "]";
}

std::string char_class(const std::vector<char32_t>& chars) {
  std::string items;
  for (char32_t c : chars) append_code_point(items, c);
  return items.empty() ? items : "[" + items + "]";
}

Error empty_class_error(const char* what) {
  return plugin_error(PluginErrorKind::InvalidDataFormat, std::string("empty character class for ") + what);
}

}  // namespace

Status IgnoreYomiganaPlugin::set_up(const nlohmann::json& settings, const config::Config&, dic::Grammar& grammar) {
  return configure(settings, grammar.character_categories());
}

Status IgnoreYomiganaPlugin::configure(const nlohmann::json& settings, const dic::CharacterCategory& categories) {
  const SettingsReader reader(settings, "PluginSettings");
  VZ_ASSIGN_OR_RETURN(std::vector<char32_t> left, reader.required_chars("leftBrackets"));
  VZ_ASSIGN_OR_RETURN(std::vector<char32_t> right, reader.required_chars("rightBrackets"));
  VZ_ASSIGN_OR_RETURN(uint64_t max_length, reader.required_size("maxYomiganaLength"));

  // An empty class would not fail to compile but change the meaning of its neighbours ("[]"
  // opens a class holding "]"), so it is refused here.
  const std::string kanji = category_class(categories, dic::CategoryType::kKanji);
  if (kanji.empty()) return fail(empty_class_error("kanji"));
  const std::string kana = category_class(categories, dic::CategoryType::kHiragana | dic::CategoryType::kKatakana);
  if (kana.empty()) return fail(empty_class_error("kana"));
  const std::string left_class = char_class(left);
  if (left_class.empty()) return fail(empty_class_error("leftBrackets"));
  const std::string right_class = char_class(right);
  if (right_class.empty()) return fail(empty_class_error("rightBrackets"));

  // The kanji is a look-behind, so that the match starts at a bracket: the engine then skips
  // ahead to the bytes that can begin one instead of trying the large kanji class everywhere.
  const std::string pattern =
      "(?<=" + kanji + ")(" + left_class + kana + "{1," + std::to_string(max_length) + "}" + right_class + ")";
  auto compiled = RegexPattern::compile(pattern);
  if (!compiled) return fail(plugin_error(PluginErrorKind::InvalidDataFormat, std::move(compiled.error())));
  left_brackets_present_ = RequiredChars(left);
  left_brackets_ = std::move(left);
  right_brackets_ = std::move(right);
  max_yomigana_length_ = max_length;
  pattern_ = std::move(*compiled);
  return {};
}

Status IgnoreYomiganaPlugin::rewrite_impl(const input_text::InputBuffer& buffer, input_text::EditList& edits) const {
  const std::string_view text = buffer.current();
  if (!left_brackets_present_.found_in(text)) return {};
  RegexPattern::Span spans[2];
  size_t from = 0;
  while (from < text.size() && pattern_.search(text, from, spans)) {
    edits.replace(spans[1].begin, spans[1].end, std::string_view());
    from = spans[0].end;
  }
  return {};
}

}  // namespace varezuzad::plugin
