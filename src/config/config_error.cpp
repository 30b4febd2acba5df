/*
 * Builds ConfigError values: each factory prefixes its kind's fixed text and nests the kind's
 * number under ErrorKind::ConfigError, and quoted formats the tried paths for the resolution
 * message.
 */
#include "config/config_error.h"

namespace varezuzad::config {
namespace {

// The nested code is the enumerator's underlying int, so reordering ConfigErrorKind changes the
// codes.
Error make(ConfigErrorKind kind, std::string text) {
  return Error::nested(ErrorKind::ConfigError, static_cast<int>(kind), std::move(text));
}

}  // namespace

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    // Only '"' and '\' get a backslash; for example a\b"c becomes "a\\b\"c", and control
    // characters pass through unchanged.
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

Error config_io_error(std::string_view message) {
  return make(ConfigErrorKind::Io, "IO Error: " + std::string(message));
}

Error config_json_decode(std::string_view reader_text) {
  return make(ConfigErrorKind::JsonDecode, "Failed to decode configuration: " + std::string(reader_text));
}

Error config_file_not_found() { return make(ConfigErrorKind::FileNotFound, "Config file not found"); }

Error config_invalid_format(std::string_view message) {
  return make(ConfigErrorKind::InvalidFormat, "Invalid format: " + std::string(message));
}

Error config_missing_argument(std::string_view name) {
  return make(ConfigErrorKind::MissingArgument, "Argument " + std::string(name) + " is missing");
}

Error config_embedded_resource_path(std::string_view name) {
  return make(ConfigErrorKind::EmbeddedResourcePath, std::string(name) + " is only available as an embedded resource");
}

Error config_path_resolution(std::string_view path, const std::vector<std::string>& tried) {
  std::string list = "[";
  // The separator goes before every element but the first: {"a","b"} gives ["a", "b"], and an
  // empty list gives [].
  for (size_t i = 0; i < tried.size(); ++i) {
    if (i != 0) list += ", ";
    list += quoted(tried[i]);
  }
  list += "]";
  return make(ConfigErrorKind::PathResolution,
              "Failed to resolve relative path " + std::string(path) + ", tried: " + list);
}

}  // namespace varezuzad::config
