/*
 * Constructors for build-time error causes: each pairs a BuildErrorKind with a fixed English
 * message, filling in the given names, texts and numbers. Arguments are inserted as given, without
 * quoting or escaping.
 */
#include "dic/build/build_error.h"

namespace varezuzad::build::cause {
namespace {

BuildCause make(BuildErrorKind kind, std::string message) { return BuildCause{kind, std::move(message)}; }

std::string str(std::string_view text) { return std::string(text); }
// Signed decimal, so a negative value appears with its minus sign.
std::string num(int64_t value) { return std::to_string(value); }

}  // namespace

using K = BuildErrorKind;

// Example: invalid_size(70000, 65535) reads "The actual size 70000 was larger than expected
// 65535".
BuildCause invalid_size(int64_t actual, int64_t expected) {
  return make(K::InvalidSize, "The actual size " + num(actual) + " was larger than expected " + num(expected));
}
BuildCause invalid_field_size(std::string_view field, int64_t actual, int64_t expected) {
  return make(K::InvalidFieldSize, "The actual size of " + str(field) + " " + num(actual) +
                                       " was larger than expected " + num(expected));
}
// The caller's text becomes the whole message unchanged; csv_error and invalid_builder_state work
// the same way.
BuildCause io(std::string_view message) { return make(K::Io, str(message)); }
BuildCause no_raw_field(std::string_view name) {
  return make(K::NoRawField, "Field " + str(name) + " did not exist in CSV lexicon");
}
BuildCause csv_error(std::string_view message) { return make(K::CsvError, str(message)); }
BuildCause invalid_char_literal(std::string_view hex_digits) {
  return make(K::InvalidCharLiteral, "Invalid character literal " + str(hex_digits));
}
BuildCause invalid_i16_literal(std::string_view text) {
  return make(K::InvalidI16Literal, "Invalid i16 literal " + str(text));
}
BuildCause invalid_u32_literal(std::string_view text) {
  return make(K::InvalidU32Literal, "Invalid u32 literal " + str(text));
}
BuildCause invalid_word_id(std::string_view text) { return make(K::InvalidWordId, "Invalid word id: " + str(text)); }
BuildCause invalid_split(std::string_view text) { return make(K::InvalidSplit, "Invalid word split " + str(text)); }
BuildCause split_format_error(std::string_view field, std::string_view original) {
  return make(K::SplitFormatError,
              "Invalid word split format - field " + str(field) + " did not exist in " + str(original));
}
BuildCause empty_index_form() { return make(K::EmptyIndexForm, "IndexForm can't be empty"); }
// Only formats the message; the limit 2^15-1 is text here and nothing is compared.
BuildCause pos_limit_exceeded(std::string_view pos_text) {
  return make(K::PosLimitExceeded, "Maximum number of POS (2^15-1) exceeded with " + str(pos_text));
}
BuildCause invalid_split_word_reference(std::string_view reference) {
  return make(K::InvalidSplitWordReference, "Split reference " + str(reference) + " was incorrect");
}
BuildCause unresolved_splits() {
  return make(K::UnresolvedSplits, "Lexicon contains unresolved splits, call resolve()");
}
// Example: invalid_conn_size("left", -1) reads "Connection size left was invalid: -1".
BuildCause invalid_conn_size(std::string_view side, int64_t value) {
  return make(K::InvalidConnSize, "Connection size " + str(side) + " was invalid: " + num(value));
}
BuildCause word_id_table_not_built() {
  return make(K::WordIdTableNotBuilt, "WordId table is not built, call build_word_id_table()");
}
BuildCause trie_build_failure() { return make(K::TrieBuildFailure, "Failed to build trie"); }
// The three values are printed unsigned in decimal, in the order length, offset, alignment.
BuildCause invalid_string_pointer(uint64_t length, uint64_t offset, uint64_t alignment) {
  return make(K::InvalidStringPointer, "Invalid string pointer during dictionary compilation: length=" +
                                           std::to_string(length) + ", offset=" + std::to_string(offset) +
                                           ", alignment=" + std::to_string(alignment));
}
BuildCause invalid_compile_time() {
  return make(K::InvalidCompileTime, "Dictionary compile time must not be earlier than UNIX_EPOCH");
}
BuildCause invalid_builder_state(std::string_view message) { return make(K::InvalidBuilderState, str(message)); }
BuildCause nul_in_index_form() { return make(K::NulInIndexForm, "IndexForm can't contain U+0000"); }

}  // namespace varezuzad::build::cause
