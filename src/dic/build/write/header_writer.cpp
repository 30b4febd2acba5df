/*
 * Builds the encoded header from the texts, the compile time, counters taken from the entries and
 * the part table.
 */
#include "dic/build/build_error.h"
#include "dic/build/write/part_writers.h"
#include "dic/format/entry_header.h"

namespace varezuzad::build {

Result<std::string> write_header(const HeaderTexts& texts, int64_t compile_seconds, const EntrySet& entries,
                                 std::span<const dic::PartRecord> parts) {
  // A negative count of seconds would be a time before the epoch.
  if (compile_seconds < 0) return fail(cause::invalid_compile_time().at("", 0));
  dic::Description header;
  header.compile_time = std::chrono::sys_seconds(std::chrono::seconds(compile_seconds));
  uint32_t indexed = 0;
  uint32_t total = 0;
  bool unset_cost = false;
  for (size_t i = 0; i < entries.size(); ++i) {
    const EntryView view = entries.view(i);
    // Any entry with the open cost sets the flag, synthesized ones included.
    unset_cost = unset_cost || view.cost() == dic::kOpenCost;
    // Only entries with an index form are counted; those among them with a non-negative left id
    // also count as indexed.
    if (view.index_form() == TextPool::kEmpty) continue;
    ++total;
    indexed += view.left_id() >= 0;
  }
  header.unset_cost_flag = unset_cost ? 1 : 0;
  header.num_indexed_entries = indexed;
  header.num_total_entries = total;
  // Each header text must fit in a 32-bit length.
  for (std::string_view text : {texts.description, texts.signature, texts.reference}) {
    if (text.size() > 0xffffffffULL) {
      return fail(cause::invalid_size(static_cast<int64_t>(text.size()), 0xffffffffLL).at("", 0));
    }
  }
  header.description = texts.description;
  header.signature = texts.signature;
  header.reference = texts.reference;
  header.parts.assign(parts.begin(), parts.end());
  return dic::encode_description(header);
}

}  // namespace varezuzad::build
