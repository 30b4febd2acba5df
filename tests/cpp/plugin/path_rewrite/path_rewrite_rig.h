// A small analysis set-up for path-rewrite plugin tests: a system dictionary from a few rows,
// a fallback provider making one-character OOV nodes (POS 0, cost 1000) and one path-rewrite
// plugin, run through the stateful tokenizer.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "analysis/analysis_fixture.h"
#include "analysis/stateful_tokenizer.h"
#include "config/config.h"

namespace varezuzad::plugin::testing {

// One legacy row with a full POS ("名詞,数詞,*,*,*,*") and connection ids 1, 1. `normalized` "*"
// means the headword.
inline std::string entry(const std::string& surface, const std::string& pos, int cost,
                         const std::string& normalized = "*") {
  const std::string field = surface.find(',') == std::string::npos ? surface : "\"" + surface + "\"";
  return field + ",1,1," + std::to_string(cost) + "," + field + "," + pos + ",ヨミ," + normalized + ",*,C,*,*,*\n";
}

inline config::Config empty_config() { return config::ConfigBuilder::empty().embedded_root_last().build(); }

struct Morpheme {
  std::string surface;
  std::string normalized;
  bool oov;
  std::string pos1;
};

class Rig {
 public:
  explicit Rig(const std::string& csv) : dic_(analysis::testing::TestDictionary::build(csv)) {}

  dic::Grammar& grammar() { return dic_->grammar; }
  // Valid after use().
  analysis::StatefulTokenizer& tokenizer() { return *tokenizer_; }

  // Sets `plugin` up with `settings` and makes the tokenizer that runs it.
  Status use(PathRewritePlugin& plugin, const nlohmann::json& settings) {
    if (!dic_) return fail(Error::simple(ErrorKind::InvalidDictionaryGrammar));
    VZ_RETURN_IF_ERROR(plugin.set_up(settings, empty_config(), dic_->grammar));
    analysis::AnalysisContext c = dic_->context(dic_);
    c.oov.push_back(&fallback_);
    c.path_rewrite.push_back(&plugin);
    tokenizer_ = std::make_unique<analysis::StatefulTokenizer>(c, false, analysis::SplitMode::C);
    return {};
  }

  std::vector<Morpheme> run(const std::string& text) {
    tokenizer_->reset().push_str(text);
    const Status status = tokenizer_->do_tokenize();
    EXPECT_TRUE(status) << text << ": " << status.error().display();
    std::vector<Morpheme> out;
    if (!status) return out;
    analysis::Path path = tokenizer_->top_path();
    for (analysis::ResultNode& node : path) {
      const auto normalized = node.normalized_form(*dic_->lexicon);
      EXPECT_TRUE(normalized.has_value());
      out.push_back({std::string(tokenizer_->input().curr_slice_c(node.begin(), node.end())),
                     normalized ? std::string(*normalized) : "", node.is_oov(),
                     dic_->grammar.pos(node.info.pos_id)[0]});
    }
    return out;
  }

  // The surfaces joined by "|".
  std::string surfaces(const std::string& text) {
    std::string out;
    for (const Morpheme& m : run(text)) out += (out.empty() ? "" : "|") + m.surface;
    return out;
  }

 private:
  std::shared_ptr<analysis::testing::TestDictionary> dic_;
  analysis::testing::FakeOov fallback_;
  std::unique_ptr<analysis::StatefulTokenizer> tokenizer_;
};

}  // namespace varezuzad::plugin::testing
