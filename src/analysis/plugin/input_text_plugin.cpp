/*
 * Runs one plugin against a buffer: fills its characters when needed, then commits the plugin's
 * edits or discards them on failure.
 */
#include "analysis/plugin/input_text_plugin.h"

#include <utility>

namespace varezuzad::plugin {

Status InputTextPlugin::rewrite(input_text::InputBuffer& buffer) const {
  if (uses_chars()) buffer.fill_chars();
  input_text::EditList& edits = buffer.edits();
  if (Status status = rewrite_impl(std::as_const(buffer), edits); !status) {
    buffer.discard_edits();
    return status;
  }
  return buffer.commit();
}

}  // namespace varezuzad::plugin
