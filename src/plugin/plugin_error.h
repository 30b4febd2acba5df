// The nested kinds of ErrorKind::PluginError. The core error displays "Plugin error: " with the
// message, the 1-based line (InvalidDataFormatWithLine) and the loader's error (DynamicLoad);
// the kind, message and line index (from 0) stay in the error for inspection: subkind(),
// text(), number() and text2().
#pragma once

#include <string>
#include <string_view>

#include "util/error.h"

namespace varezuzad::plugin {

enum class PluginErrorKind {
  Io,                         // an input/output error (message)
  DynamicLoad,                // the loader error and a message
  SettingsDecode,             // the decoding error of a settings object
  InvalidDataFormat,          // a message
  InvalidDataFormatWithLine,  // a message and a line index (from 0)
};

inline Error plugin_error(PluginErrorKind kind, std::string message, int64_t line = -1) {
  return Error::nested(ErrorKind::PluginError, static_cast<int>(kind), std::move(message), line);
}

// DynamicLoad: `message` in text(), the loader's own error description in text2().
inline Error dynamic_load_error(std::string message, std::string loader_error) {
  return Error::nested_with_detail(ErrorKind::PluginError, static_cast<int>(PluginErrorKind::DynamicLoad),
                                   std::move(message), std::move(loader_error));
}

// SettingsDecode for `member` of the settings record `record` ("PluginSettings" for most
// plugins): "invalid type: number, expected a string for `rewriteDef` in `PluginSettings`".
Error settings_type_error(std::string_view record, std::string_view member, std::string_view found,
                          std::string_view expected);

}  // namespace varezuzad::plugin
