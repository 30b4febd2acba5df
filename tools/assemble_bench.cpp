// Measures what opening a dictionary costs: the whole assembly of a configuration into a
// working dictionary plus a ready tokenizer, and the stages it is made of, each timed on its own.
//
//   assemble_bench CONFIG [RUNS]
//
// CONFIG is a JSON configuration file (relative names resolve from its "path" member, its own
// directory, then the compiled-in resources). Every stage runs RUNS times (default 51) and its
// first, median and fastest times are printed; the first line is what a fresh process pays. Each run maps the dictionary file anew, as a new
// process would (the page cache stays warm).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "analysis/analysis_context.h"
#include "analysis/stateful_tokenizer.h"
#include "config/config.h"
#include "dic/assembly/assembled_dictionary.h"
#include "dic/assembly/headword_analysis.h"
#include "dic/character_category.h"
#include "dic/loaded_dictionary.h"
#include "plugin/load_plugins.h"

namespace vz = varezuzad;
using Clock = std::chrono::steady_clock;

namespace {

void fail_with(const vz::Error& error) {
  std::fprintf(stderr, "assemble_bench: %s\n", error.display().c_str());
  std::exit(1);
}

template <typename T>
T value_or_exit(vz::Result<T> result) {
  if (!result) fail_with(result.error());
  return std::move(*result);
}

// Runs `stage` `runs` times and prints its first (in a fresh process: with one-time set-up such as
// static tables), median and fastest time in milliseconds.
void measure(const char* name, int runs, const std::function<void()>& stage) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const Clock::time_point start = Clock::now();
    stage();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  const double first = times.front();
  std::sort(times.begin(), times.end());
  std::printf("%-38s first %7.3f   median %7.3f   fastest %7.3f ms\n", name, first, times[times.size() / 2],
              times.front());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s CONFIG [RUNS]\n", argv[0]);
    return 2;
  }
  const int runs = argc == 3 ? std::max(1, std::atoi(argv[2])) : 51;
  vz::config::ConfigBuilder builder = value_or_exit(vz::config::ConfigBuilder::from_file(argv[1]));
  builder.embedded_root_last();
  const vz::config::Config config = builder.build();
  const std::string system_path = value_or_exit(config.resolved_system_dict()).string();

  measure("assembly + tokenizer", runs, [&] {
    auto dictionary = value_or_exit(vz::dic::assemble(config, vz::analysis::analyze_headword));
    vz::analysis::StatefulTokenizer tokenizer(vz::analysis::AnalysisContext::of(dictionary), false,
                                              vz::analysis::SplitMode::C);
  });
  measure("  map + load system dictionary", runs, [&] {
    auto file = value_or_exit(vz::dic::open_dictionary_file(system_path));
    value_or_exit(vz::dic::load_system_dictionary(file));
  });
  measure("  character definition", runs, [&] {
    const std::string text = value_or_exit(config.character_definition());
    value_or_exit(vz::dic::CharacterCategory::read_character_definition(text));
  });
  auto file = value_or_exit(vz::dic::open_dictionary_file(system_path));
  vz::dic::LoadedDictionary loaded = value_or_exit(vz::dic::load_system_dictionary(file));
  loaded.grammar.set_character_categories(
      value_or_exit(vz::dic::CharacterCategory::read_character_definition(value_or_exit(config.character_definition()))));
  measure("  plugins (set-up of all four lists)", runs, [&] {
    vz::dic::Grammar grammar = loaded.grammar;
    value_or_exit(vz::plugin::load_plugins(config, grammar));
  });
  auto dictionary = value_or_exit(vz::dic::assemble(config, vz::analysis::analyze_headword));
  measure("  tokenizer + first short text", runs, [&] {
    vz::analysis::StatefulTokenizer tokenizer(vz::analysis::AnalysisContext::of(dictionary), false,
                                              vz::analysis::SplitMode::C);
    tokenizer.reset().push_str("東京都に住んでいる。");
    if (auto st = tokenizer.do_tokenize(); !st) fail_with(st.error());
  });
  return 0;
}
