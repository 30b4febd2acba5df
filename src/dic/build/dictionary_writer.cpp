// DictionaryBuilder::compile: writes the binary dictionary file, part by part (the writers are
// in write/part_writers.h), into one in-memory image that goes to the output in one call.
#include <functional>

#include "dic/build/build_error.h"
#include "dic/build/dictionary_builder.h"
#include "dic/build/write/file_image.h"
#include "dic/build/write/part_writers.h"
#include "util/side_by_side.h"

namespace varezuzad::build {

Status DictionaryBuilder::compile(const ByteWriter& writer) {
  if (user_) {
    signature_.clear();
  } else if (signature_.empty()) {
    signature_ = make_signature(compile_seconds_, description_);
  }
  if (stage_ != Stage::Resolved) return fail(state_error("compile() must be called after resolve()"));

  announce("writing the dictionary");
  const EntrySet entries{collector_, resolution_};
  FileImage image;
  // Appends one part and records it in the report under `step`, timing only its writing.
  const auto add_part = [&](dic::DictPart part, const char* step,
                            const std::function<Status(std::string&)>& write) -> Status {
    std::string& out = image.begin_part();
    const auto started = std::chrono::steady_clock::now();
    VZ_RETURN_IF_ERROR(write(out));
    record(step, image.end_part(part), started);
    return Status{};
  };

  if (!user_) {
    VZ_RETURN_IF_ERROR(add_part(dic::DictPart::ConnMatrix, "conn_matrix", [&](std::string& out) -> Status {
      VZ_RETURN_IF_ERROR(write_conn_matrix_sizes(matrix_, out));
      image.borrow({reinterpret_cast<const char*>(matrix_.costs.data()), matrix_.costs.size()});
      return {};
    }));
  }
  VZ_RETURN_IF_ERROR(add_part(dic::DictPart::Pos, "pos_table", [&](std::string& out) {
    return write_pos_table(collector_.pos_table, inherited_pos_, out);
  }));

  // The string layout, the longest step, runs on a second thread beside the index and the
  // trie (both only read the entries).
  StringStore strings;
  Status laid_out;
  WordIndex index;
  Result<std::vector<uint32_t>> trie;
  run_side_by_side(
      [&] {
        index = build_word_index(entries);
        trie = build_trie(index.keys);
      },
      [&] { laid_out = lay_out_strings(entries, strings); });
  VZ_RETURN_IF_ERROR(trie);
  VZ_RETURN_IF_ERROR(laid_out);

  VZ_RETURN_IF_ERROR(add_part(dic::DictPart::WordPointers, "word_id table", [&](std::string& out) {
    out += index.word_id_table;
    return Status{};
  }));
  VZ_RETURN_IF_ERROR(add_part(dic::DictPart::TrieIndex, "trie", [&](std::string& out) {
    write_trie(*trie, out);
    return Status{};
  }));
  VZ_RETURN_IF_ERROR(add_part(dic::DictPart::Strings, "strings", [&](std::string& out) {
    write_strings(strings, out);
    return Status{};
  }));
  VZ_RETURN_IF_ERROR(add_part(dic::DictPart::Entries, "entries",
                              [&](std::string& out) { return write_entries(entries, strings, out); }));
  VZ_RETURN_IF_ERROR(add_part(dic::DictPart::ReferenceIdTable, "reference_id_table", [&](std::string& out) {
    write_reference_id_table(entries, out);
    return Status{};
  }));

  VZ_ASSIGN_OR_RETURN(const std::string header,
                      write_header({description_, signature_, reference_}, compile_seconds_, entries, image.parts()));
  VZ_RETURN_IF_ERROR(image.put_header(header));
  const std::vector<std::string_view> pieces = image.pieces();
  return writer(pieces);
}

}  // namespace varezuzad::build
