/*
 * Builds the SettingsDecode error for a settings member of the wrong type, worded as
 * SettingsReader::invalid_type words it, with the found type passed in as text.
 */
#include "plugin/plugin_error.h"

namespace varezuzad::plugin {

Error settings_type_error(std::string_view record, std::string_view member, std::string_view found,
                          std::string_view expected) {
  return plugin_error(PluginErrorKind::SettingsDecode,
                      "invalid type: " + std::string(found) + ", expected " + std::string(expected) + " for `" +
                          std::string(member) + "` in `" + std::string(record) + "`");
}

}  // namespace varezuzad::plugin
