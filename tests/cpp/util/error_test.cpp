/*
 * Checks the display text of Error for each kind and constructor, how with_context wraps an error,
 * and how Result and VZ_ASSIGN_OR_RETURN carry a failure back to the caller. The table pins exact
 * strings, so any change to a message template shows up here as one failing case.
 */
#include "util/error.h"

#include <cerrno>

#include <gtest/gtest.h>

namespace varezuzad {
namespace {

TEST(ErrorTest, DisplayTextsOfTheKindTable) {
  struct Case {
    Error error;
    std::string display;
  };
  const Case cases[] = {
      {Error::simple(ErrorKind::ParseIntError), "Parse Int Error"},
      {Error::with_text(ErrorKind::FromUtf16, "x"), "Invalid UTF-16: x"},
      {Error::simple(ErrorKind::RegexError), "Regex error"},
      {Error::nested(ErrorKind::ConfigError, 2, "Config file not found"), "Config Error: Config file not found"},
      {Error::nested(ErrorKind::InvalidHeader, 1, "Invalid system dictionary version"),
       "Invalid header: Invalid system dictionary version"},
      {Error::nested(ErrorKind::InvalidDescription, 1, "Invalid magic bytes"),
       "Invalid description: Invalid magic bytes"},
      {Error::nested(ErrorKind::InvalidCharacterCategory, 0, "x"), "Invalid character category definition: x"},
      {Error::nested(ErrorKind::LexiconSetError, 0, "too many dictionaries"), "Lexicon error"},
      {Error::nested(ErrorKind::PluginError, 3, "bad"), "Plugin error: bad"},
      {Error::nested(ErrorKind::PluginError, 4, "x is not character", 7), "Plugin error: x is not character at line 8"},
      {Error::nested(ErrorKind::PluginError, 4, "", 0), "Plugin error: invalid data at line 1"},
      {Error::nested_with_detail(ErrorKind::PluginError, 1, "failed to load library from: [\"a.so\"]",
                                 "a.so: cannot open shared object file"),
       "Plugin error: failed to load library from: [\"a.so\"] (a.so: cannot open shared object file)"},
      {Error::nested(ErrorKind::WordInfo, 0, "invalid string pointer"), "invalid string pointer"},
      {Error::simple(ErrorKind::EosBosDisconnect),
       "End of sentence (EOS) is not connected to beginning of sentence (BOS)"},
      {Error::with_text(ErrorKind::InvalidCharacterCategoryType, "FOO"), "Invalid character category type: FOO"},
      {Error::invalid_data_format("bad id", 3), "Invalid data format: bad id at line 3"},
      {Error::simple(ErrorKind::InvalidDictionaryGrammar), "Invalid grammar"},
      {Error::simple(ErrorKind::ConnectionMatrixMissing), "Connection matrix is missing"},
      {Error::with_text(ErrorKind::InvalidPartOfSpeech, "12"), "Invalid part of speech: 12"},
      {Error::invalid_word_id(1, 42), "Invalid word id: (1, 42)"},
      {Error::invalid_range(3, 9), "Invalid range: 3..9"},
      {Error::simple(ErrorKind::NoOOVPluginProvided), "No out of vocabulary plugin provided"},
      {Error::dictionary_compatibility("sig", "ref", 2),
       "2-th user dictionary is not compatible with the system dictionary (expected signature: sig, actual "
       "reference: ref)"},
      {Error::dictionary_compatibility("sig", "ref"),
       "user dictionary is not compatible with the system dictionary (expected signature: sig, actual reference: "
       "ref)"},
      {Error::input_too_long(100, 10), "Input is too long, it can't be more than 10 bytes, was 100"},
      {Error::dictionary_compilation("lex.csv", 12, Error::invalid_data_format("x", 1)),
       "lex.csv:12\tInvalid data format: x at line 1"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.error.display(), c.display);
}

TEST(ErrorTest, ContextWrapsButReplacesIoContext) {
  // with_context turns the error into an ErrWithContext that prefixes the text and keeps the
  // original reachable through root_cause.
  Error wrapped = Error::simple(ErrorKind::InvalidDictionaryGrammar).with_context("connection matrix");
  EXPECT_EQ(wrapped.kind(), ErrorKind::ErrWithContext);
  EXPECT_EQ(wrapped.display(), "connection matrix: Invalid grammar");
  EXPECT_EQ(wrapped.root_cause().kind(), ErrorKind::InvalidDictionaryGrammar);

  // Wrapping again nests once more, so the prefixes pile up with the outermost first.
  Error twice = std::move(wrapped).with_context("loading");
  EXPECT_EQ(twice.display(), "loading: connection matrix: Invalid grammar");

  // An Io error stays Io: the context replaces its own text ("IO Error"), and the message comes
  // from the errno, here ENOENT.
  Error io = Error::io(ENOENT, "IO Error").with_context("system.dic");
  EXPECT_EQ(io.kind(), ErrorKind::Io);
  EXPECT_EQ(io.display(), "system.dic: No such file or directory");
}

// Fails for zero and negative values, so doubled(-1) takes the early-return path.
Result<int> parse_positive(int value) {
  if (value <= 0) return fail(Error::simple(ErrorKind::ParseIntError));
  return value;
}

Result<int> doubled(int value) {
  // On failure the macro returns the error from doubled unchanged; on success it binds parsed, so
  // doubled(4) yields 8.
  VZ_ASSIGN_OR_RETURN(int parsed, parse_positive(value));
  return parsed * 2;
}

TEST(ErrorTest, EarlyReturnHelpersPassErrorsThrough) {
  EXPECT_EQ(doubled(4).value(), 8);
  auto failed = doubled(-1);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), ErrorKind::ParseIntError);
}

}  // namespace
}  // namespace varezuzad
