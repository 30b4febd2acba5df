// The dictionary builder: reads a connection matrix and lexicon CSV files, resolves the
// references between words and compiles a binary dictionary file.
//
// Stages run in one order: read_conn (system builder only, at most once, first), then
// read_lexicon once per lexicon, then resolve, then compile. A call in the wrong stage fails
// with InvalidBuilderState and changes nothing. After any failure the builder must be
// dropped: rows read before a lexicon error stay in it. Every step records (name, size,
// duration) in the build report. One thread at a time; builders share nothing.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dic/build/conn_matrix_reader.h"
#include "dic/build/data_source.h"
#include "dic/build/lexicon/lexicon_reader.h"
#include "dic/build/lexicon/resolver.h"
#include "dic/build/lexicon/system_index.h"
#include "dic/build/progress.h"
#include "util/error.h"

namespace varezuzad::build {

struct BuildStep {
  std::string name;
  uint64_t size;
  std::chrono::nanoseconds duration;
};

// Receives the finished dictionary file in one call, as consecutive pieces (the connection
// matrix is handed over where it lies rather than copied into one buffer).
using ByteWriter = std::function<Status(std::span<const std::string_view> pieces)>;

class DictionaryBuilder {
 public:
  enum class Stage { New, LexiconRead, Resolved };

  // A builder of a system dictionary: empty POS table, no matrix yet (row checks use the
  // bound 32767 until one is read).
  static DictionaryBuilder system_builder();
  // A builder of a user dictionary extending `system`: its POS table starts with the system's
  // parts of speech, its rows are bounded by the system's matrix sizes, and its references
  // may name system words. It has no matrix of its own.
  static DictionaryBuilder user_builder(SystemDictionary system);

  void set_description(std::string description) { description_ = std::move(description); }
  // Reports the steps as they run, and the reading of each source as it goes.
  void set_progress(BuildProgress progress) { progress_ = std::move(progress); }
  // Seconds and nanoseconds since the Unix epoch written as the build time (default: when
  // the builder was created).
  void set_compile_time(int64_t seconds, uint32_t nanoseconds) {
    compile_seconds_ = seconds;
    compile_nanoseconds_ = nanoseconds;
  }

  Status read_conn(const DataSource& source);
  // Returns the number of rows appended.
  Result<size_t> read_lexicon(const DataSource& source);
  // Returns the number of references resolved to another entry.
  Result<uint64_t> resolve();
  // Writes the dictionary file through `writer`; nothing is written unless every part and
  // the header were produced.
  Status compile(const ByteWriter& writer);

  const std::vector<BuildStep>& report() const { return report_; }
  Stage stage() const { return stage_; }
  const LexiconCollector& collector() const { return collector_; }
  const Resolution& resolution() const { return resolution_; }
  const ConnMatrixData& matrix() const { return matrix_; }
  const std::string& signature() const { return signature_; }

  // "YYYYMMDDhhmmss-hhhhhhhh": the build time in local time and a 32-bit hash of the
  // description's UTF-16 units.
  static std::string make_signature(int64_t compile_seconds, std::string_view description);

 private:
  DictionaryBuilder();
  Error state_error(std::string_view text) const;
  void announce(std::string_view step) const {
    if (progress_) progress_(step, 0, 0);
  }
  void record(std::string name, uint64_t size, std::chrono::steady_clock::time_point started);

  bool user_ = false;
  uint32_t dictionary_bits_ = 0;
  size_t inherited_pos_ = 0;
  Stage stage_ = Stage::New;
  LexiconCollector collector_;
  ConnMatrixData matrix_;
  RowLimits limits_;
  Resolution resolution_;
  std::shared_ptr<const SystemDictionary> system_;  // user builders only
  std::string description_;
  std::string signature_;
  std::string reference_;
  int64_t compile_seconds_ = 0;
  uint32_t compile_nanoseconds_ = 0;
  std::vector<BuildStep> report_;
  BuildProgress progress_;
};

}  // namespace varezuzad::build
