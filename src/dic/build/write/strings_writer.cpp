/*
 * Collects the headword and reading form texts of every entry, each distinct text once and in
 * order of first use, has the StringStore lay them out, and writes the store's UTF-16 units.
 */
#include "dic/build/write/part_writers.h"
#include "dic/format/codec.h"

namespace varezuzad::build {

Status lay_out_strings(const EntrySet& entries, StringStore& store) {
  const TextPool& texts = entries.lexicon.texts;
  // `seen` is indexed by TextId, so a text shared by many entries is passed to the store only
  // once.
  std::vector<uint8_t> seen(texts.size(), 0);
  std::vector<TextId> needed;
  const auto need = [&](TextId text) {
    if (seen[text]) return;
    seen[text] = 1;
    needed.push_back(text);
  };
  for (size_t i = 0; i < entries.size(); ++i) {
    const EntryView view = entries.view(i);
    need(view.headword());
    need(view.raw.reading_form);
  }
  if (auto laid_out = store.layout(texts, needed); !laid_out) return fail(laid_out.error().at("<string store>", 0));
  return {};
}

void write_strings(const StringStore& store, std::string& out) { dic::append_utf16_units(out, store.units()); }

}  // namespace varezuzad::build
