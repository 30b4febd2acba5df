/*
 * Builds one pattern at set-up that matches runs of two or more configured marks, and at rewrite
 * replaces each match with the replacement symbol through the edit list. configure sorts and
 * deduplicates the marks, escapes characters that are special inside a class, compiles the
 * pattern, and only then stores the pattern, marks, replacement and a presence filter, so a failed
 * configure changes no member. rewrite_impl checks the filter first and does not search text that
 * holds no mark.
 */
#include "plugin/input_text/prolonged_sound_mark_plugin.h"

#include <algorithm>
#include <cstdio>

#include "plugin/plugin_error.h"
#include "plugin/settings.h"
#include "util/unicode.h"

namespace varezuzad::plugin {
namespace {

void append_escaped(std::string& out, char32_t c) {
  char escape[16];
  std::snprintf(escape, sizeof escape, "\\x{%X}", static_cast<unsigned>(c));
  out += escape;
}

}  // namespace

Status ProlongedSoundMarkPlugin::set_up(const nlohmann::json& settings, const config::Config&, dic::Grammar&) {
  return configure(settings);
}

Status ProlongedSoundMarkPlugin::configure(const nlohmann::json& settings) {
  const SettingsReader reader(settings, "PluginSettings");
  VZ_ASSIGN_OR_RETURN(std::vector<char32_t> marks, reader.required_chars("prolongedSoundMarks"));
  VZ_ASSIGN_OR_RETURN(std::string replacement, reader.string_or("replacementSymbol", "ー"));
  // Sorting and removing duplicates keeps marks_ sorted and unique, as its declaration states.
  std::sort(marks.begin(), marks.end());
  marks.erase(std::unique(marks.begin(), marks.end()), marks.end());

  // A run is two or more characters of the set: [marks]{2,}. Characters with a meaning inside
  // a class are escaped.
  std::string pattern = "[";
  for (char32_t c : marks) {
    // These five are written as \x{...} escapes, so that, for example, a '-' mark stays a literal
    // instead of forming a range between its neighbours.
    if (c == U'[' || c == U'\\' || c == U']' || c == U'^' || c == U'-') {
      append_escaped(pattern, c);
    } else {
      unicode::append_utf8(pattern, c);
    }
  }
  pattern += "]{2,}";
  auto compiled = RegexPattern::compile(pattern);
  if (!compiled) return fail(plugin_error(PluginErrorKind::InvalidDataFormat, std::move(compiled.error())));
  runs_ = std::move(*compiled);
  marks_present_ = RequiredChars(marks);
  marks_ = std::move(marks);
  replacement_ = std::move(replacement);
  return {};
}

Status ProlongedSoundMarkPlugin::rewrite_impl(const input_text::InputBuffer& buffer,
                                              input_text::EditList& edits) const {
  const std::string_view text = buffer.current();
  if (!marks_present_.found_in(text)) return {};
  RegexPattern::Span run[1];
  size_t from = 0;
  // Each search resumes at the end of the previous run, so runs are replaced one after another
  // without overlapping.
  while (from < text.size() && runs_.search(text, from, run)) {
    edits.replace(run[0].begin, run[0].end, std::string_view(replacement_));
    from = run[0].end;
  }
  return {};
}

}  // namespace varezuzad::plugin
