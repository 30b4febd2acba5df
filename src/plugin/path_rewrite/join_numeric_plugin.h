// JoinNumericPlugin: joins the consecutive morphemes of a written number (Arabic digits, kanji
// numerals and units, digit-group commas, a decimal point) into one morpheme and, with
// "enableNormalize", gives it the number's value in ASCII digits as its normalized form:
// 一万二千三百 becomes one morpheme normalized to 12300.
//
// A morpheme belongs to a number when all its characters are NUMERIC or all KANJINUMERIC, or
// when it is a "," or "." inside a number; a run is joined only when its first morpheme has
// the numeral part of speech 名詞,数詞,*,*,*,*. A "," or "." that cannot belong to the number
// (1,23 or a trailing 12.) makes the run be read again with that character as a separator.
//
// Settings: "enableNormalize" (boolean, default true).
//
// Thread-safety: read-only after set-up; each rewrite uses its own parser.
#pragma once

#include <cstdint>

#include "analysis/plugin/path_rewrite_plugin.h"

namespace varezuzad::plugin {

class JoinNumericPlugin final : public PathRewritePlugin {
 public:
  Status set_up(const nlohmann::json& settings, const config::Config& config, dic::Grammar& grammar) override;
  Result<std::vector<analysis::ResultNode>> rewrite(const input_text::InputBuffer& buffer,
                                                    std::vector<analysis::ResultNode> path,
                                                    const analysis::Lattice& lattice,
                                                    const dic::LexiconSet& lexicon) const override;

  uint16_t numeral_pos_id() const { return numeral_pos_id_; }
  bool enable_normalize() const { return enable_normalize_; }

 private:
  uint16_t numeral_pos_id_ = 0;
  bool enable_normalize_ = true;
};

}  // namespace varezuzad::plugin
