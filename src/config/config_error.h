// The nested kinds of ErrorKind::ConfigError and their display texts. Configuration code
// builds its errors through these factories; wrapped into the core error they display as
// "Config Error: " followed by the kind's text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "util/error.h"

namespace varezuzad::config {

enum class ConfigErrorKind {
  Io,                    // "IO Error: " + error text
  JsonDecode,            // "Failed to decode configuration: " + the JSON reader's text
  FileNotFound,          // "Config file not found"
  InvalidFormat,         // "Invalid format: " + message
  MissingArgument,       // "Argument " + name + " is missing"
  EmbeddedResourcePath,  // name + " is only available as an embedded resource"
  PathResolution,        // "Failed to resolve relative path " + path + ", tried: " + list
};

Error config_io_error(std::string_view message);
Error config_json_decode(std::string_view reader_text);
Error config_file_not_found();
Error config_invalid_format(std::string_view message);
Error config_missing_argument(std::string_view name);
Error config_embedded_resource_path(std::string_view name);
// `tried` is written in list notation: ["a", "b"].
Error config_path_resolution(std::string_view path, const std::vector<std::string>& tried);

// A text in double quotes with '"' and '\' escaped, as places and JSON values are shown.
std::string quoted(std::string_view text);

}  // namespace varezuzad::config
