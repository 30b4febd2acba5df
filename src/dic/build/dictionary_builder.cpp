/*
 * Takes the build time when a builder is made and sets up the system or user variant. `read_conn`,
 * `read_lexicon` and `resolve` each check `stage_`, run their reader or resolver, and advance the
 * stage only on success, so a failed call leaves the stage as it was. Each of them then records a
 * report step. `make_signature` formats the build time and a hash of the description.
 */
#include "dic/build/dictionary_builder.h"

#include <cstdio>
#include <ctime>

#include "dic/build/build_error.h"
#include "util/unicode.h"

namespace varezuzad::build {

DictionaryBuilder::DictionaryBuilder() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  // Flooring keeps the nanoseconds in [0, 1e9) even before the epoch. For example, -1.5 s gives -2
  // seconds and 500000000 nanoseconds.
  const auto seconds = std::chrono::floor<std::chrono::seconds>(now);
  compile_seconds_ = seconds.count();
  compile_nanoseconds_ = static_cast<uint32_t>(std::chrono::nanoseconds(now - seconds).count());
}

DictionaryBuilder DictionaryBuilder::system_builder() { return DictionaryBuilder(); }

DictionaryBuilder DictionaryBuilder::user_builder(SystemDictionary system) {
  DictionaryBuilder builder;
  builder.user_ = true;
  builder.dictionary_bits_ = 0x10000000u;
  // The system's parts of speech come first. Their count goes to `write_pos_table` at compile
  // time.
  for (const dic::PosEntry& pos : system.pos_list) builder.collector_.pos_table.push_inherited(pos);
  builder.inherited_pos_ = system.pos_list.size();
  builder.limits_ = RowLimits::for_matrix(system.left_size, system.right_size);
  // The reference written into the header is the system's signature, or "system.dic" when it has
  // none.
  builder.reference_ = system.signature.empty() ? "system.dic" : system.signature;
  // `system` is moved only here, after its POS list and matrix sizes have been read.
  builder.system_ = std::make_shared<const SystemDictionary>(std::move(system));
  return builder;
}

Error DictionaryBuilder::state_error(std::string_view text) const {
  return cause::invalid_builder_state(text).at("", 0);
}

void DictionaryBuilder::record(std::string name, uint64_t size, std::chrono::steady_clock::time_point started) {
  report_.push_back({std::move(name), size, std::chrono::steady_clock::now() - started});
}

Status DictionaryBuilder::read_conn(const DataSource& source) {
  if (user_) return fail(state_error("read_conn() is not available for a user dictionary: it uses the system's matrix"));
  // `read_conn` does not change `stage_`; only the lexicon or resolve stages shut it out.
  if (stage_ != Stage::New) return fail(state_error("read_conn() must be called before reading lexicon or resolving"));
  const auto started = std::chrono::steady_clock::now();
  std::string file;
  // Names a matrix path "unknown" when it is not valid UTF-8; a memory source gets "".
  if (source.kind == DataSource::Kind::Path) file = unicode::is_valid_utf8(source.path) ? source.path : "unknown";
  VZ_ASSIGN_OR_RETURN(SourceReader reader, SourceReader::open(source));
  reader.report_to(&progress_, "reading " + source.report_name());
  VZ_ASSIGN_OR_RETURN(ConnMatrixData matrix, parse_conn_matrix(reader, file));
  matrix_ = std::move(matrix);
  // Row limits follow the matrix just read, replacing the default bound.
  limits_ = RowLimits::for_matrix(matrix_.left_size, matrix_.right_size);
  // The size recorded is the cell count; a 3000 by 3000 matrix records 9000000.
  record(source.report_name(), static_cast<uint64_t>(matrix_.left_size) * static_cast<uint64_t>(matrix_.right_size),
         started);
  return {};
}

Result<size_t> DictionaryBuilder::read_lexicon(const DataSource& source) {
  // Allowed in both New and LexiconRead, so lexicons may be read one after another.
  if (stage_ == Stage::Resolved) return fail(state_error("read_lexicon() must be called before resolve()"));
  const auto started = std::chrono::steady_clock::now();
  std::string file;
  if (source.kind == DataSource::Kind::Path) file = unicode::is_valid_utf8(source.path) ? source.path : "<invalid-utf8>";
  VZ_ASSIGN_OR_RETURN(SourceReader reader, SourceReader::open(source));
  reader.report_to(&progress_, "reading " + source.report_name());
  VZ_ASSIGN_OR_RETURN(size_t rows, read_lexicon_csv(reader, file, limits_, collector_));
  // If `read_lexicon_csv` fails, `stage_` stays as it was, but rows it has already appended
  // remain.
  stage_ = Stage::LexiconRead;
  record(source.report_name(), rows, started);
  return rows;
}

Result<uint64_t> DictionaryBuilder::resolve() {
  if (stage_ == Stage::New) return fail(state_error("resolve() must be called after reading lexicon"));
  if (stage_ == Stage::Resolved) return fail(state_error("resolve() cannot be called more than once"));
  const auto started = std::chrono::steady_clock::now();
  announce("resolving references");
  std::unique_ptr<SystemIndex> system_index;
  // Only a user builder indexes its system dictionary, so that its references can name system
  // words.
  if (system_) {
    VZ_ASSIGN_OR_RETURN(system_index, SystemIndex::build(*system_));
  }
  VZ_ASSIGN_OR_RETURN(Resolution resolution, resolve_entries(collector_, dictionary_bits_, system_index.get()));
  resolution_ = std::move(resolution);
  stage_ = Stage::Resolved;
  record("resolve", resolution_.references, started);
  return resolution_.references;
}

std::string DictionaryBuilder::make_signature(int64_t compile_seconds, std::string_view description) {
  std::tm fields{};
  const auto time = static_cast<std::time_t>(compile_seconds);
  // Local time is tried first, then UTC. If both fail, every field prints as zero.
  const bool known = localtime_r(&time, &fields) != nullptr || gmtime_r(&time, &fields) != nullptr;
  const int year = known ? fields.tm_year + 1900 : 0;
  const int month = known ? fields.tm_mon + 1 : 0;
  if (!known) fields = std::tm{};
  uint32_t hash = 0;
  // An empty description, or one that is not valid UTF-8, hashes to 0. For example, "ab" gives 97
  // * 31 + 98 = 3105, printed as "00000c21".
  if (unicode::is_valid_utf8(description)) {
    for (char16_t unit : unicode::utf8_to_utf16(description)) hash = hash * 31 + unit;
  }
  // 14 digits, '-', 8 hex digits and the NUL need 24 bytes; `snprintf` truncates anything longer.
  char text[40];
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d-%08x", year, month,
                fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec, hash);
  return text;
}

}  // namespace varezuzad::build
