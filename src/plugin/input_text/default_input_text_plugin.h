// DefaultInputTextPlugin: normalizes text before analysis. It applies a table of literal
// replacements (joining a kana and a separate voiced or semi-voiced sound mark into one
// precomposed kana), lowercases characters and applies Unicode NFKC one character at a time,
// except for the characters of an ignore list, which are only lowercased. The tables come
// from a rewrite definition file ("rewrite.def" by default, also compiled in).
//
// Settings: "rewriteDef" (string, default "rewrite.def"): the resource name of the file.
//
// rewrite.def: one entry per line, fields separated by Unicode white space, "#" comments.
// One field: a character never NFKC-normalized. Two fields: key and replacement.
//
// Text that is already normalized (NFKC quick check Yes and no uppercase character) only gets
// the replacement table, in one automaton scan without per-character work.
//
// Thread-safety: read-only after set-up; one object serves any number of threads.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "analysis/plugin/input_text_plugin.h"
#include "util/aho_corasick.h"

namespace varezuzad::plugin {

class DefaultInputTextPlugin final : public InputTextPlugin {
 public:
  Status set_up(const nlohmann::json& settings, const config::Config& config, dic::Grammar& grammar) override;
  bool uses_chars() const override { return true; }
  Status rewrite_impl(const input_text::InputBuffer& buffer, input_text::EditList& edits) const override;

  // set_up without a grammar (which this plugin does not use).
  Status configure(const nlohmann::json& settings, const config::Config& config);
  // Parses rewrite.def text and builds the tables.
  Status load_rewrite_def(std::string_view text);

 private:
  // Whether the text needs more than the replacement table.
  static bool needs_normalization(std::span<const char32_t> chars);
  bool is_ignored(char32_t c) const;
  void rewrite_normalizing(std::string_view text, std::span<const char32_t> chars, input_text::EditList& edits) const;

  std::vector<char32_t> ignore_;  // sorted
  std::vector<std::string> replacements_;  // indexed by the automaton's pattern number
  AhoCorasick matcher_;
};

}  // namespace varezuzad::plugin
