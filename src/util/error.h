// The one error type of the core library.
//
// Every operation that can fail returns `Result<T>` (std::expected<T, Error>); nothing is
// thrown across the core's boundary. An Error is a plain value: a kind from the table below
// plus the data that kind carries. Kinds that carry a nested kind of their own subsystem
// (configuration, plugin, header, ...) keep that nested kind's enumerator in `subkind()` and
// its display text in `text()`, so callers can inspect it and display needs no knowledge of it.
// Display texts are built in one place, `Error::display()`.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <utility>

namespace varezuzad {

enum class ErrorKind {
  ErrWithContext,                // text = context, cause = wrapped error
  Io,                            // text = context, text2 = system message, number = errno
  ParseIntError,                 //
  FromUtf16,                     // text = detail
  RegexError,                    //
  BinaryParseError,              // text = rendering of the parse failure
  InvalidUtf16InBinary,          //
  JsonDecode,                    // text = the JSON reader's error text
  InvalidCharacterCategory,      // nested kind: subkind + its text
  ConfigError,                   // nested kind: subkind + its text
  InvalidHeader,                 // nested kind: subkind + its text
  InvalidDescription,            // nested kind: subkind + its text
  LexiconSetError,               // nested kind (not displayed): subkind + its text
  PluginError,                   // nested kind (not displayed): subkind, text = message, number = line index,
                                 // text2 = loader error
  EosBosDisconnect,              //
  InvalidCharacterCategoryType,  // text = the category name
  InvalidDataFormat,             // text = message, number = line
  WordInfo,                      // nested kind: subkind + its text (displayed alone)
  InvalidDictionaryGrammar,      //
  ConnectionMatrixMissing,       //
  InvalidPartOfSpeech,           // text = the part of speech
  InvalidWordId,                 // number = dictionary id, number2 = word pointer
  InvalidRange,                  // number = begin, number2 = end
  NoOOVPluginProvided,           //
  DictionaryCompatibility,       // text = expected signature, text2 = actual reference,
                                 // number = user dictionary index (has_index() tells if set)
  InputTooLong,                  // number = actual length, number2 = limit
  DictionaryCompilationError,    // text = file, number = line, cause = build error
  MorphemeListBorrowed,          //
};

class Error {
 public:
  // --- Constructors, one per kind family -------------------------------------------------
  // A kind that carries nothing.
  static Error simple(ErrorKind kind);
  // Io: the system message is taken from errno_value; context names what was being done.
  static Error io(int errno_value, std::string context);
  static Error io_message(std::string message, std::string context);
  // Kinds that carry one text: FromUtf16, BinaryParseError, JsonDecode,
  // InvalidCharacterCategoryType, InvalidPartOfSpeech.
  static Error with_text(ErrorKind kind, std::string text);
  // Kinds that carry a nested kind of another subsystem. `nested_text` is the nested kind's
  // display text; `message`/`line` keep extra data for inspection (PluginError).
  static Error nested(ErrorKind kind, int subkind, std::string nested_text, int64_t line = -1);
  // A nested kind with a second text kept in text2() (PluginError DynamicLoad: the loader's error).
  static Error nested_with_detail(ErrorKind kind, int subkind, std::string nested_text, std::string detail);
  static Error invalid_data_format(std::string message, int64_t line);
  static Error invalid_word_id(uint32_t dictionary_id, uint32_t word_pointer);
  // InvalidWordId from a packed 32-bit word id: dictionary id = bits 28-31, shown as -1 for
  // out-of-vocabulary ids (at or above 0xF0000000); word pointer = bits 0-27.
  static Error invalid_word_id_of(uint32_t word_id);
  static Error invalid_range(uint64_t begin, uint64_t end);
  static Error input_too_long(uint64_t actual, uint64_t limit);
  static Error dictionary_compatibility(std::string expected_signature, std::string actual_reference,
                                        int64_t user_dictionary_index = -1);
  static Error dictionary_compilation(std::string file, uint64_t line, Error cause);
  // DictionaryCompilationError whose cause is a failure of the dictionary builder itself:
  // `build_kind` (the builder's error kind) is kept in subkind(), its message in text2().
  static Error dictionary_compilation(std::string file, uint64_t line, int build_kind, std::string message);

  // Attaches context: an Io error gets its context replaced, any other error is wrapped
  // into ErrWithContext(context, this).
  Error with_context(std::string context) &&;
  // A copy whose whole cause chain is allocated anew by this library, so it stays valid after
  // a plugin library that created the original has been unloaded.
  Error detached() const;

  // --- Inspection ------------------------------------------------------------------------
  ErrorKind kind() const { return kind_; }
  int subkind() const { return subkind_; }
  const std::string& text() const { return text_; }
  const std::string& text2() const { return text2_; }
  int64_t number() const { return number_; }
  int64_t number2() const { return number2_; }
  const Error* cause() const { return cause_.get(); }
  // The innermost error below any ErrWithContext wrappers.
  const Error& root_cause() const;

  // The display text of the error kind table.
  std::string display() const;

 private:
  explicit Error(ErrorKind kind) : kind_(kind) {}

  ErrorKind kind_;
  int subkind_ = 0;
  std::string text_;
  std::string text2_;
  int64_t number_ = -1;
  int64_t number2_ = -1;
  std::shared_ptr<const Error> cause_;
};

template <typename T>
using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

inline std::unexpected<Error> fail(Error error) { return std::unexpected<Error>(std::move(error)); }

}  // namespace varezuzad

// Early-return helpers: the happy path reads straight down.
#define VZ_CONCAT_INNER(a, b) a##b
#define VZ_CONCAT(a, b) VZ_CONCAT_INNER(a, b)

// Returns the error of a failed Result/Status expression from the enclosing function.
#define VZ_RETURN_IF_ERROR(expr)                                                   \
  do {                                                                             \
    auto&& vz_status_ = (expr);                                                    \
    if (!vz_status_) return ::varezuzad::fail(std::move(vz_status_).error());      \
  } while (0)

// `VZ_ASSIGN_OR_RETURN(auto x, f());` declares/assigns x from a successful Result or returns
// its error.
#define VZ_ASSIGN_OR_RETURN(lhs, expr) VZ_ASSIGN_OR_RETURN_IMPL(VZ_CONCAT(vz_result_, __LINE__), lhs, expr)
#define VZ_ASSIGN_OR_RETURN_IMPL(tmp, lhs, expr)                                   \
  auto tmp = (expr);                                                               \
  if (!tmp) return ::varezuzad::fail(std::move(tmp).error());                      \
  lhs = std::move(*tmp)
