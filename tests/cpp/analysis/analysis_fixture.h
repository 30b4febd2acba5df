// A small working dictionary for analysis tests: a system dictionary built from legacy CSV rows
// and a matrix text, the compiled-in character definition, and fake plugins.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/analysis_context.h"
#include "config/embedded_resources.h"
#include "dic/build/data_source.h"
#include "dic/build/dictionary_builder.h"
#include "dic/loaded_dictionary.h"

namespace varezuzad::analysis::testing {

// One legacy row: index form, left/right id, cost, POS1, splits A (entry indices joined by
// "/", or "*").
inline std::string row(const std::string& surface, int left, int right, int cost, const std::string& pos1 = "名詞",
                       const std::string& splits_a = "*", const std::string& splits_b = "*") {
  return surface + "," + std::to_string(left) + "," + std::to_string(right) + "," + std::to_string(cost) + "," +
         surface + "," + pos1 + ",一般,*,*,*,*,ヨミ,*,*,C," + splits_a + "," + splits_b + ",*\n";
}

// Every connection costs 0 unless `matrix` says otherwise ("L R\n" then "r l cost" lines).
struct TestDictionary {
  std::vector<dic::LoadedDictionary> loaded;
  dic::Grammar grammar;
  std::optional<dic::LexiconSet> lexicon;
  dic::CharacterCategory categories;

  static std::shared_ptr<TestDictionary> build(const std::string& csv, const std::string& matrix = "3 3\n") {
    auto out = std::make_shared<TestDictionary>();
    auto builder = build::DictionaryBuilder::system_builder();
    std::string bytes;
    Status status = builder.read_conn(build::DataSource::memory(matrix));
    if (status) {
      auto rows = builder.read_lexicon(build::DataSource::memory(csv));
      if (!rows) status = fail(rows.error());
    }
    if (status) {
      auto resolved = builder.resolve();
      if (!resolved) status = fail(resolved.error());
    }
    if (status) status = builder.compile([&](std::span<const std::string_view> pieces) -> Status {
      for (std::string_view piece : pieces) bytes += piece;
      return {};
    });
    // A throw fails the calling test with the message; a null dictionary would crash it instead.
    if (!status) throw std::runtime_error("test dictionary does not build: " + status.error().display());
    auto file = dic::DictionaryFile::from_bytes(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    auto loaded = dic::load_system_dictionary(file);
    if (!loaded) throw std::runtime_error("test dictionary does not load: " + loaded.error().display());
    out->loaded.push_back(std::move(*loaded));
    out->grammar = out->loaded[0].grammar;
    out->lexicon = dic::LexiconSet::create(out->loaded[0].lexicon, out->grammar).value();
    out->categories = dic::CharacterCategory::read_character_definition(
                          config::embedded_resource_bytes(config::EmbeddedResource::CharDef))
                          .value();
    return out;
  }

  AnalysisContext context(std::shared_ptr<TestDictionary> self) const {
    AnalysisContext c;
    c.lexicon = &*lexicon;
    c.grammar = &grammar;
    c.categories = &categories;
    c.owner = std::move(self);
    return c;
  }
};

// Records its calls and appends one-character nodes (POS 0) unless told otherwise.
class FakeOov : public plugin::OovProviderPlugin {
 public:
  struct Call {
    size_t position;
    uint64_t other_words;
    size_t nodes_before;
  };
  std::function<size_t(const input_text::InputBuffer&, size_t, uint64_t, std::vector<Node>&)> make =
      [](const input_text::InputBuffer&, size_t i, uint64_t, std::vector<Node>& nodes) {
        nodes.push_back(Node{Node::oov_word_id(0), static_cast<uint16_t>(i), static_cast<uint16_t>(i + 1), 0, 0, 1000});
        return size_t{1};
      };
  mutable std::vector<Call> calls;

  Status set_up(const nlohmann::json&, const config::Config&, dic::Grammar&) override { return {}; }
  Result<size_t> provide_oov(const input_text::InputBuffer& buffer, size_t position, uint64_t other_words,
                             std::vector<Node>& nodes) const override {
    calls.push_back({position, other_words, nodes.size()});
    return make(buffer, position, other_words, nodes);
  }
};

}  // namespace varezuzad::analysis::testing
