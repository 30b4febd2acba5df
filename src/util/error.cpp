/*
 * Builds Error values for each kind family and renders them as text. Each factory starts from the
 * kind-only constructor and fills the generic slots (text_, text2_, number_, number2_, subkind_,
 * cause_) for its kind, and display() reads the same slots back case by case, so a factory and its
 * display case must agree on which slot holds what. Wrapped errors keep their cause behind a
 * shared pointer, so with_context, root_cause, display and detached walk that chain.
 */
#include "util/error.h"

#include <cstring>

namespace varezuzad {
namespace {

// "Plugin error: " + the message, the 1-based line of the plugin's data file when there is one,
// and the loader's own words for a library that did not load.
std::string plugin_error_display(const std::string& message, int64_t line_index, const std::string& detail) {
  std::string text = "Plugin error: " + (message.empty() ? std::string("invalid data") : message);
  if (line_index >= 0) text += " at line " + std::to_string(line_index + 1);
  if (!detail.empty()) text += " (" + detail + ")";
  return text;
}

}  // namespace

Error Error::simple(ErrorKind kind) { return Error(kind); }

Error Error::io(int errno_value, std::string context) {
  // strerror supplies the system's text for errno_value; the number itself is not stored, so
  // number_ keeps its default of -1.
  return io_message(std::strerror(errno_value), std::move(context));
}

Error Error::io_message(std::string message, std::string context) {
  Error e(ErrorKind::Io);
  e.text_ = std::move(context);
  // Display joins these as context, colon and message, for example "opening a.dic: No such file or
  // directory".
  e.text2_ = std::move(message);
  return e;
}

Error Error::with_text(ErrorKind kind, std::string text) {
  Error e(kind);
  e.text_ = std::move(text);
  return e;
}

Error Error::nested(ErrorKind kind, int subkind, std::string nested_text, int64_t line) {
  Error e(kind);
  e.subkind_ = subkind;
  e.text_ = std::move(nested_text);
  e.number_ = line;
  return e;
}

Error Error::nested_with_detail(ErrorKind kind, int subkind, std::string nested_text, std::string detail) {
  Error e(kind);
  e.subkind_ = subkind;
  e.text_ = std::move(nested_text);
  e.text2_ = std::move(detail);
  return e;
}

Error Error::detached() const {
  Error copy(kind_);
  copy.subkind_ = subkind_;
  // assign copies the characters into fresh strings, so the copy keeps no buffer belonging to the
  // original.
  copy.text_.assign(text_.data(), text_.size());
  copy.text2_.assign(text2_.data(), text2_.size());
  copy.number_ = number_;
  copy.number2_ = number2_;
  // The cause is detached recursively, so every level of the chain is rebuilt here.
  if (cause_) copy.cause_ = std::make_shared<const Error>(cause_->detached());
  return copy;
}

Error Error::invalid_data_format(std::string message, int64_t line) {
  Error e(ErrorKind::InvalidDataFormat);
  e.text_ = std::move(message);
  e.number_ = line;
  return e;
}

Error Error::invalid_word_id(uint32_t dictionary_id, uint32_t word_pointer) {
  Error e(ErrorKind::InvalidWordId);
  e.number_ = dictionary_id;
  e.number2_ = word_pointer;
  return e;
}

Error Error::invalid_word_id_of(uint32_t word_id) {
  Error e(ErrorKind::InvalidWordId);
  // Example: 0x30000005 gives dictionary 3 and pointer 5, while 0xF0000001 gives -1 and pointer 1.
  e.number_ = word_id >= 0xF0000000u ? -1 : static_cast<int64_t>(word_id >> 28);
  e.number2_ = word_id & 0x0FFFFFFFu;
  return e;
}

Error Error::invalid_range(uint64_t begin, uint64_t end) {
  Error e(ErrorKind::InvalidRange);
  e.number_ = static_cast<int64_t>(begin);
  e.number2_ = static_cast<int64_t>(end);
  return e;
}

Error Error::input_too_long(uint64_t actual, uint64_t limit) {
  Error e(ErrorKind::InputTooLong);
  e.number_ = static_cast<int64_t>(actual);
  e.number2_ = static_cast<int64_t>(limit);
  return e;
}

Error Error::dictionary_compatibility(std::string expected_signature, std::string actual_reference,
                                      int64_t user_dictionary_index) {
  Error e(ErrorKind::DictionaryCompatibility);
  e.text_ = std::move(expected_signature);
  e.text2_ = std::move(actual_reference);
  e.number_ = user_dictionary_index;
  return e;
}

Error Error::dictionary_compilation(std::string file, uint64_t line, Error cause) {
  Error e(ErrorKind::DictionaryCompilationError);
  e.text_ = std::move(file);
  e.number_ = static_cast<int64_t>(line);
  e.cause_ = std::make_shared<const Error>(std::move(cause));
  return e;
}

Error Error::dictionary_compilation(std::string file, uint64_t line, int build_kind, std::string message) {
  Error e(ErrorKind::DictionaryCompilationError);
  e.text_ = std::move(file);
  e.number_ = static_cast<int64_t>(line);
  e.subkind_ = build_kind;
  e.text2_ = std::move(message);
  return e;
}

Error Error::with_context(std::string context) && {
  // An Io error keeps a single context, so a new one replaces the old instead of nesting; an Io
  // error given two contexts displays only the second.
  if (kind_ == ErrorKind::Io) {
    text_ = std::move(context);
    return std::move(*this);
  }
  Error e(ErrorKind::ErrWithContext);
  e.text_ = std::move(context);
  e.cause_ = std::make_shared<const Error>(std::move(*this));
  return e;
}

const Error& Error::root_cause() const {
  const Error* e = this;
  while (e->kind_ == ErrorKind::ErrWithContext && e->cause_) e = e->cause_.get();
  return *e;
}

std::string Error::display() const {
  using K = ErrorKind;
  // Formatted once for the cases below that use them; slots no factory set read as -1.
  const std::string n = std::to_string(number_);
  const std::string n2 = std::to_string(number2_);
  switch (kind_) {
    case K::ErrWithContext: return text_ + ": " + (cause_ ? cause_->display() : std::string());
    case K::Io: return text_ + ": " + text2_;
    case K::ParseIntError: return "Parse Int Error";
    case K::FromUtf16: return "Invalid UTF-16: " + text_;
    case K::RegexError: return "Regex error";
    case K::BinaryParseError: return "Binary parse error: " + text_;
    case K::InvalidUtf16InBinary: return "Invalid UTF-16 string in binary data";
    case K::JsonDecode: return "JSON decode error: " + text_;
    case K::InvalidCharacterCategory: return "Invalid character category definition: " + text_;
    case K::ConfigError: return "Config Error: " + text_;
    case K::InvalidHeader: return "Invalid header: " + text_;
    case K::InvalidDescription: return "Invalid description: " + text_;
    case K::LexiconSetError: return "Lexicon error";
    case K::PluginError: return plugin_error_display(text_, number_, text2_);
    case K::EosBosDisconnect:
      return "End of sentence (EOS) is not connected to beginning of sentence (BOS)";
    case K::InvalidCharacterCategoryType: return "Invalid character category type: " + text_;
    case K::InvalidDataFormat: return "Invalid data format: " + text_ + " at line " + n;
    case K::WordInfo: return text_;
    case K::InvalidDictionaryGrammar: return "Invalid grammar";
    case K::ConnectionMatrixMissing: return "Connection matrix is missing";
    case K::InvalidPartOfSpeech: return "Invalid part of speech: " + text_;
    case K::InvalidWordId: return "Invalid word id: (" + n + ", " + n2 + ")";
    case K::InvalidRange: return "Invalid range: " + n + ".." + n2;
    case K::NoOOVPluginProvided: return "No out of vocabulary plugin provided";
    case K::DictionaryCompatibility: {
      std::string tail = "user dictionary is not compatible with the system dictionary (expected signature: " +
                         text_ + ", actual reference: " + text2_ + ")";
      // An index of -1 means none and drops the prefix; index 2 gives "2-th user dictionary is not
      // compatible ...".
      return number_ >= 0 ? n + "-th " + tail : tail;
    }
    case K::InputTooLong:
      return "Input is too long, it can't be more than " + n2 + " bytes, was " + n;
    case K::DictionaryCompilationError:
      return text_ + ":" + n + "\t" + (cause_ ? cause_->display() : text2_);
    case K::MorphemeListBorrowed:
      return "MorphemeList is borrowed: release every reference to it (morphemes, iterators) "
             "before reusing it";
  }
  // Reached only when kind_ holds a value outside the enumerators, since each enumerator has a
  // case above.
  return "unknown error";
}

}  // namespace varezuzad
