#include <unordered_set>

#include "dic/build/write/part_writers.h"
#include "dic/format/codec.h"

namespace varezuzad::build {

Status lay_out_strings(const EntrySet& entries, StringStore& store) {
  std::unordered_set<std::string> needed;
  needed.reserve(entries.resolved.size() * 2);
  for (size_t i = 0; i < entries.resolved.size(); ++i) {
    const EntryView view = entries.view(i);
    needed.insert(view.headword());
    needed.insert(view.raw.reading_form);
  }
  if (auto laid_out = store.layout(std::move(needed)); !laid_out) return fail(laid_out.error().at("<string store>", 0));
  return {};
}

void write_strings(const StringStore& store, std::string& out) { dic::append_utf16_units(out, store.units()); }

}  // namespace varezuzad::build
