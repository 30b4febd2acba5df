/*
 * Writes the PosTable entries past the first `inherited` ones: an i16 count of them, then each
 * entry's texts as UTF-16, stopping with a size error at the first text that is too long.
 */
#include "dic/build/build_error.h"
#include "dic/build/write/part_writers.h"
#include "dic/format/codec.h"
#include "util/unicode.h"

namespace varezuzad::build {

Status write_pos_table(const PosTable& table, size_t inherited, std::string& out) {
  append_le<int16_t>(out, static_cast<int16_t>(table.size() - inherited));
  for (size_t id = inherited; id < table.size(); ++id) {
    for (const std::string& text : table[id]) {
      if (!dic::append_utf16_text(out, text)) {
        // The position counts from the first written entry, so id 5 with 3 inherited is reported
        // as 2.
        return fail(cause::invalid_size(static_cast<int64_t>(unicode::utf16_length(text)), dic::kMaxUtf16TextUnits)
                        .at("<pos-table>", id - inherited));
      }
    }
  }
  return {};
}

}  // namespace varezuzad::build
