/*
 * Builds a sorted ignore list, a replacement list and an Aho-Corasick matcher over the keys from
 * rewrite.def, then expresses each rewrite as edits on the buffer. rewrite_impl asks
 * needs_normalization first. When the answer is no, only the matcher's matches are replaced.
 * Otherwise rewrite_normalizing walks the characters, preferring an anchored replacement, then
 * ASCII lowercasing, then ICU lowercasing and NFKC. load_rewrite_def replaces all three tables
 * only after the whole file parsed and the matcher was built.
 */
#include "plugin/input_text/default_input_text_plugin.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unicode/locid.h>

#include <algorithm>
#include <unordered_map>

#include "config/config.h"
#include "config/json_document.h"
#include "plugin/input_text/attention.h"
#include "plugin/plugin_error.h"
#include "util/text_fields.h"
#include "util/unicode.h"

namespace varezuzad::plugin {
namespace {

// The new form of one character: lowercased (full mapping) when uppercase, NFKC-normalized
// when `normalize`.
std::string transformed(char32_t c, bool normalize) {
  // Lowercasing uses the root locale, so the result does not depend on the process locale.
  // Example: fullwidth U+FF21 is uppercase, lowercases to U+FF41, and NFKC then gives ASCII a.
  // When ICU fails, the lowercased form is kept.
  icu::UnicodeString text(static_cast<UChar32>(c));
  if (is_uppercase(c)) text.toLower(icu::Locale::getRoot());
  if (normalize) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
    if (U_SUCCESS(status)) {
      icu::UnicodeString normalized = nfkc->normalize(text, status);
      if (U_SUCCESS(status)) text = std::move(normalized);
    }
  }
  std::string out;
  text.toUTF8String(out);
  return out;
}

Error line_error(std::string message, size_t line) {
  return plugin_error(PluginErrorKind::InvalidDataFormatWithLine, std::move(message), static_cast<int64_t>(line));
}

}  // namespace

Status DefaultInputTextPlugin::set_up(const nlohmann::json& settings, const config::Config& config, dic::Grammar&) {
  return configure(settings, config);
}

// An absent or null rewriteDef keeps "rewrite.def"; any other non-string is a type error. The name
// is resolved through the config before it is read.
Status DefaultInputTextPlugin::configure(const nlohmann::json& settings, const config::Config& config) {
  std::string rewrite_def = "rewrite.def";
  if (settings.is_object()) {
    const auto member = settings.find("rewriteDef");
    if (member != settings.end() && !member->is_null()) {
      if (!member->is_string()) {
        return fail(settings_type_error("PluginSettings", "rewriteDef", config::json_type_name(*member), "a string"));
      }
      rewrite_def = member->get<std::string>();
    }
  }
  VZ_ASSIGN_OR_RETURN(config::Resource resource, config.resolve_path(rewrite_def));
  VZ_ASSIGN_OR_RETURN(std::string text, config::read_resource(resource));
  return load_rewrite_def(text);
}

Status DefaultInputTextPlugin::load_rewrite_def(std::string_view text) {
  // Checked before parsing because the decoding and code point counting below take the text as
  // valid UTF-8.
  if (!unicode::is_valid_utf8(text)) {
    return fail(Error::io_message("stream did not contain valid UTF-8", "IO Error"));
  }
  std::vector<char32_t> ignore;
  std::vector<std::string> keys;
  std::vector<std::string> replacements;
  // Views into `text`, which stays alive for the whole parse. A duplicate key is reported on its
  // second line.
  std::unordered_map<std::string_view, size_t> key_lines;
  std::vector<std::string_view> fields;
  std::optional<Error> error;
  text::for_each_line(text, [&](size_t index, std::string_view raw) {
    const std::string_view line = text::trim(raw);
    if (line.empty() || line.starts_with('#')) return true;
    text::split_whitespace(line, fields);
    // A single field must be exactly one character: "ab" is an error.
    if (fields.size() == 1) {
      if (unicode::count_code_points(fields[0]) != 1) {
        error = line_error(std::string(fields[0]) + " is not character", index);
        return false;
      }
      size_t pos = 0;
      ignore.push_back(unicode::decode_utf8(fields[0], pos));
      return true;
    }
    if (fields.size() == 2) {
      if (!key_lines.emplace(fields[0], index).second) {
        error = line_error(std::string(fields[0]) + " is already defined", index);
        return false;
      }
      keys.emplace_back(fields[0]);
      replacements.emplace_back(fields[1]);
      return true;
    }
    // Three or more fields: an error with an empty message.
    error = line_error("", index);
    return false;
  });
  // Parsing stops at the first bad line, and the plugin's tables stay as they were.
  if (error) return fail(std::move(*error));

  // Pattern numbers follow the order of keys, which is also the order of replacements, so
  // replacements_[pattern] is the key's replacement.
  auto matcher = AhoCorasick::build(keys);
  if (!matcher) {
    return fail(plugin_error(PluginErrorKind::InvalidDataFormat, "failed to parse rewrite.def: " + matcher.error()));
  }
  // Sorted and deduplicated for the binary search in is_ignored; a character listed twice is kept
  // once.
  std::sort(ignore.begin(), ignore.end());
  ignore.erase(std::unique(ignore.begin(), ignore.end()), ignore.end());
  ignore_ = std::move(ignore);
  replacements_ = std::move(replacements);
  matcher_ = std::move(*matcher);
  return {};
}

bool DefaultInputTextPlugin::is_ignored(char32_t c) const {
  return std::binary_search(ignore_.begin(), ignore_.end(), c);
}

// A character that needs_look does not flag resets the combining-class run. Any uppercase
// character, or any character whose quick check is not Yes, decides at once. Otherwise only marks
// out of canonical order count: class 230 followed by class 220 returns true, while 220 followed
// by 230 does not.
bool DefaultInputTextPlugin::needs_normalization(std::span<const char32_t> chars) {
  uint8_t last_class = 0;
  for (const char32_t c : chars) {
    if (!needs_look(c)) {
      last_class = 0;
      continue;
    }
    if (is_uppercase(c) || !quick_check_yes(c)) return true;
    // Canonical ordering: a mark with a lower non-zero class after a higher one answers No.
    const uint8_t combining_class = u_getCombiningClass(static_cast<UChar32>(c));
    if (combining_class != 0 && last_class > combining_class) return true;
    last_class = combining_class;
  }
  return false;
}

Status DefaultInputTextPlugin::rewrite_impl(const input_text::InputBuffer& buffer,
                                            input_text::EditList& edits) const {
  const std::string_view text = buffer.current();
  std::span<const char32_t> chars = buffer.chars();
  // When the character list is empty, decoded keeps the decoded characters alive behind the span.
  std::vector<char32_t> decoded;  // only when called without the character list filled
  if (chars.empty() && !text.empty()) {
    for (size_t pos = 0; pos < text.size();) decoded.push_back(unicode::decode_utf8(text, pos));
    chars = decoded;
  }
  if (!needs_normalization(chars)) {
    matcher_.for_each_match(text, [&](const AhoCorasick::Match& match) {
      edits.replace(match.begin, match.end, std::string_view(replacements_[match.pattern]));
    });
    return {};
  }
  rewrite_normalizing(text, chars, edits);
  return {};
}

void DefaultInputTextPlugin::rewrite_normalizing(std::string_view text, std::span<const char32_t> chars,
                                                 input_text::EditList& edits) const {
  size_t covered_to = 0;  // bytes below this lie inside a replacement already made
  size_t byte = 0;
  for (const char32_t c : chars) {
    const size_t begin = byte;
    // byte advances before the skip below, so byte offsets stay in step with chars even for
    // characters inside a replacement.
    byte += unicode::utf8_sequence_length(static_cast<unsigned char>(text[begin]));
    if (begin < covered_to) continue;
    // A replacement starting here wins over case and NFKC for every character it covers.
    if (auto match = matcher_.find_anchored(text, begin)) {
      edits.replace(match->begin, match->end, std::string_view(replacements_[match->pattern]));
      covered_to = match->end;
      continue;
    }
    if (c < 0x80) {
      // In ASCII only A..Z change, each by +32 to its lowercase letter.
      if (c >= U'A' && c <= U'Z') edits.replace(begin, byte, static_cast<char32_t>(c + (U'a' - U'A')));
      continue;
    }
    if (!needs_look(c)) continue;  // not uppercase and quick check Yes: unchanged

    const bool upper = is_uppercase(c);
    // Characters on the ignore list are still lowercased but never NFKC-normalized.
    const bool normalize = !is_ignored(c) && !quick_check_yes(c);
    if (!upper && !normalize) continue;
    std::string form = transformed(c, normalize);
    if (form.empty()) continue;
    size_t pos = 0;
    const char32_t first = unicode::decode_utf8(form, pos);
    // A form that begins with c itself counts as no change, even when more characters follow it.
    if (first == c) continue;
    // A one-character form is passed as a char32_t. Longer forms are passed as strings, e.g. the
    // ligature U+FB01 becomes "fi".
    if (pos == form.size()) {
      edits.replace(begin, byte, first);
    } else {
      edits.replace(begin, byte, std::move(form));
    }
  }
}

}  // namespace varezuzad::plugin
