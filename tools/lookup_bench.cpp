// Measures how fast a dictionary loads and answers common-prefix lookups.
//
//   lookup_bench SYSTEM_DIC TEXT_FILE
//
// Loads the dictionary several times (mapping plus the load-time entry check) and reports the
// fastest load; then runs a prefix lookup from every character position of every line of the
// text, as the analysis does, and reports lookups per second and matches found.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dic/loaded_dictionary.h"

using namespace varezuzad;
using Clock = std::chrono::steady_clock;

namespace {

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

bool is_character_start(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s SYSTEM_DIC TEXT_FILE\n", argv[0]);
    return 2;
  }
  double best_load = 1e9;
  Result<dic::LoadedDictionary> dictionary = fail(Error::simple(ErrorKind::InvalidDictionaryGrammar));
  for (int round = 0; round < 5; ++round) {
    const Clock::time_point start = Clock::now();
    auto file = dic::open_dictionary_file(argv[1]);
    if (!file) {
      std::fprintf(stderr, "%s: %s\n", argv[1], file.error().display().c_str());
      return 1;
    }
    dictionary = dic::load_system_dictionary(*file);
    best_load = std::min(best_load, seconds_since(start));
    if (!dictionary) {
      std::fprintf(stderr, "%s: %s\n", argv[1], dictionary.error().display().c_str());
      return 1;
    }
  }

  std::ifstream in(argv[2], std::ios::binary);
  std::vector<std::string> lines;
  size_t bytes = 0;
  for (std::string line; std::getline(in, line);) {
    bytes += line.size();
    lines.push_back(std::move(line));
  }

  size_t lookups = 0;
  size_t matches = 0;
  const Clock::time_point start = Clock::now();
  for (const std::string& line : lines) {
    const std::span<const uint8_t> input(reinterpret_cast<const uint8_t*>(line.data()), line.size());
    for (size_t position = 0; position < line.size(); ++position) {
      if (!is_character_start(line[position])) continue;
      ++lookups;
      auto status = dictionary->lexicon.for_each_match(input, position, [&](uint32_t, uint32_t) { ++matches; });
      if (!status) {
        std::fprintf(stderr, "lookup failed: %s\n", status.error().display().c_str());
        return 1;
      }
    }
  }
  const double elapsed = seconds_since(start);
  std::printf("load: %.2f ms (best of 5, %u entries checked)\n", best_load * 1e3,
              dictionary->description.num_total_entries);
  std::printf("lookups: %zu in %.3f s = %.2f M lookups/s, %.1f MB/s, %zu matches\n", lookups, elapsed,
              lookups / elapsed / 1e6, bytes / elapsed / 1e6, matches);
  return 0;
}
