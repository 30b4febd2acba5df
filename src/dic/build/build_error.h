// Failures of the dictionary builder.
//
// A builder failure names where it happened (a lexicon file and line, or a pseudo-file such
// as "<entries>" for a stage) and why. It travels as the core error
// DictionaryCompilationError, displayed as "file:line<TAB>cause", with the cause's kind in
// `Error::subkind()` (a BuildErrorKind) and its message in `Error::text2()`. Parsing helpers
// that do not know the file yet return a BuildCause, which the caller places with
// `BuildCause::at(file, line)`. Plain values; no shared state.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "util/error.h"

namespace varezuzad::build {

enum class BuildErrorKind {
  InvalidSize,                // a count or length above its limit
  InvalidFieldSize,           // a named field above its limit
  Io,                         // reading a source failed
  NoRawField,                 // a required CSV column or field is absent
  CsvError,                   // the CSV text itself is malformed
  InvalidCharLiteral,         // a \u escape that is not a Unicode scalar value
  InvalidI16Literal,          // not a 16-bit signed integer
  InvalidU32Literal,          // not a 32-bit unsigned integer
  InvalidWordId,              // a numeric word reference out of range
  InvalidSplit,               // a value a field does not accept
  SplitFormatError,           // a part of a compound value is missing
  EmptyIndexForm,             // a row without an index form
  PosLimitExceeded,           // too many distinct parts of speech
  InvalidSplitWordReference,  // a reference that names no word
  UnresolvedSplits,           // compiling before resolution
  InvalidConnSize,            // a negative matrix size
  WordIdTableNotBuilt,        // building the trie before the word-id table
  TrieBuildFailure,           // the double-array trie could not be built
  InvalidStringPointer,       // a text that no string pointer can address
  InvalidCompileTime,         // a build time before the Unix epoch
  InvalidBuilderState,        // an operation called in the wrong stage
  NulInIndexForm,             // an index form holding U+0000, which the index cannot hold
};

// A failure cause without its location.
struct BuildCause {
  BuildErrorKind kind;
  std::string message;

  Error at(std::string file, uint64_t line) const& {
    return Error::dictionary_compilation(std::move(file), line, static_cast<int>(kind), message);
  }
};

template <typename T>
using CauseResult = std::expected<T, BuildCause>;

inline std::unexpected<BuildCause> fail_cause(BuildCause cause) {
  return std::unexpected<BuildCause>(std::move(cause));
}

// One constructor per kind; each builds the kind's message.
namespace cause {
BuildCause invalid_size(int64_t actual, int64_t expected);
BuildCause invalid_field_size(std::string_view field, int64_t actual, int64_t expected);
BuildCause io(std::string_view message);
BuildCause no_raw_field(std::string_view name);
BuildCause csv_error(std::string_view message);
BuildCause invalid_char_literal(std::string_view hex_digits);
BuildCause invalid_i16_literal(std::string_view text);
BuildCause invalid_u32_literal(std::string_view text);
BuildCause invalid_word_id(std::string_view text);
BuildCause invalid_split(std::string_view text);
BuildCause split_format_error(std::string_view field, std::string_view original);
BuildCause empty_index_form();
BuildCause pos_limit_exceeded(std::string_view pos_text);
BuildCause invalid_split_word_reference(std::string_view reference);
BuildCause unresolved_splits();
BuildCause invalid_conn_size(std::string_view side, int64_t value);
BuildCause word_id_table_not_built();
BuildCause trie_build_failure();
BuildCause invalid_string_pointer(uint64_t length, uint64_t offset, uint64_t alignment);
BuildCause invalid_compile_time();
BuildCause invalid_builder_state(std::string_view message);
BuildCause nul_in_index_form();
}  // namespace cause

}  // namespace varezuzad::build
