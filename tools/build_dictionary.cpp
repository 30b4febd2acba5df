// Builds a system dictionary from a matrix file and lexicon CSV files, prints the build report
// and, with --check, reads the file back and looks up every lexicon row's index form.
//
//   build_dictionary [--check] MATRIX OUTPUT LEXICON...
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dic/build/dictionary_builder.h"
#include "dic/build/output_file.h"
#include "dic/build/terminal_progress.h"
#include "dic/loaded_dictionary.h"

using namespace varezuzad;

namespace {

// Prints "context: message", or just the message when context is empty, and returns 1 so callers
// can return it as the exit status.
int report_error(const std::string& context, const Error& error) {
  std::fprintf(stderr, "%s%s%s\n", context.c_str(), context.empty() ? "" : ": ", error.display().c_str());
  return 1;
}

// Every indexed row must be found under its index form, and lookups must not fail.
int check(const std::string& path, const build::LexiconCollector& collector) {
  std::printf("checking %s\n", path.c_str());
  auto file = dic::open_dictionary_file(path);
  if (!file) return report_error(path, file.error());
  auto dictionary = dic::load_system_dictionary(*file);
  if (!dictionary) return report_error(path, dictionary.error());
  size_t checked = 0;
  size_t missing = 0;
  for (const build::RawEntry& entry : collector.entries) {
    // Rows with a negative left_id are skipped and are not counted as checked.
    if (entry.left_id < 0) continue;
    const std::string_view index_form = collector.text(entry.index_form);
    const auto* bytes = reinterpret_cast<const uint8_t*>(index_form.data());
    // The lookup starts at byte 0 of the index form; the row counts as found only if one of its
    // matches ends at the full length.
    auto lookup = dictionary->lexicon.prefix_lookup({bytes, index_form.size()}, 0);
    dic::LexiconMatch match;
    bool found = false;
    while (true) {
      auto more = lookup.next(match);
      // next gives an error, false at the end, or true with match filled in; a lookup error stops
      // the whole check.
      if (!more) return report_error(std::string(index_form), more.error());
      if (!*more) break;
      found = found || match.end == index_form.size();
    }
    ++checked;
    if (!found) {
      // Only the first 10 misses are printed, but all of them are counted.
      if (++missing <= 10) std::fprintf(stderr, "not found: %.*s\n", static_cast<int>(index_form.size()), index_form.data());
    }
  }
  std::printf("checked %zu indexed rows, %zu not found\n", checked, missing);
  return missing == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  int arg = 1;
  // --check is recognised only as the first argument.
  const bool with_check = argc > 1 && std::strcmp(argv[1], "--check") == 0;
  if (with_check) ++arg;
  // At least MATRIX, OUTPUT and one LEXICON must remain after the optional flag.
  if (argc - arg < 3) {
    std::fprintf(stderr, "usage: %s [--check] MATRIX OUTPUT LEXICON...\n", argv[0]);
    return 2;
  }
  const std::string matrix = argv[arg];
  const std::string output = argv[arg + 1];
  const auto started = std::chrono::steady_clock::now();

  build::TerminalProgress progress;
  auto builder = build::DictionaryBuilder::system_builder();
  builder.set_progress(progress.callback());
  // The matrix is read before any lexicon file; the first input that fails ends the build, with
  // its path as context.
  if (auto read = builder.read_conn(build::DataSource::file(matrix)); !read) return report_error(matrix, read.error());
  for (int i = arg + 2; i < argc; ++i) {
    if (auto rows = builder.read_lexicon(build::DataSource::file(argv[i])); !rows) {
      return report_error(argv[i], rows.error());
    }
  }
  // The output file is created before resolve and compile, so compile can stream its pieces
  // straight into it; commit comes only after compile succeeds.
  auto file = build::OutputFile::create(output);
  if (!file) return report_error("", file.error());
  if (auto resolved = builder.resolve(); !resolved) return report_error("", resolved.error());
  if (auto compiled = builder.compile([&](std::span<const std::string_view> pieces) { return file->write(pieces); });
      !compiled) {
    return report_error("", compiled.error());
  }
  if (auto committed = file->commit(); !committed) return report_error("", committed.error());
  // total runs from before the matrix is read until after the commit.
  const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  for (const build::BuildStep& step : builder.report()) {
    std::printf("%24s  %12llu  %8.3fs\n", step.name.c_str(), static_cast<unsigned long long>(step.size),
                std::chrono::duration<double>(step.duration).count());
  }
  std::printf("%24s  %12s  %8.3fs\n", "total", "", total);
  // The check reads back the committed file and walks the rows the builder collected.
  return with_check ? check(output, builder.collector()) : 0;
}
