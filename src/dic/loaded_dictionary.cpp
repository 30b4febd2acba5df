/*
 * Turns one dictionary image into a LoadedDictionary: the description is parsed first because
 * every later part is found through its records, then the grammar is built from the optional
 * connection matrix and the POS table, and then the lexicon is assembled from views over the trie,
 * word pointers, entries and strings. The public loaders differ only in who keeps the bytes alive
 * and in a check on the description's reference afterwards. load_reference_id_table reads one
 * optional part on its own, from a description the caller already has.
 */
#include "dic/loaded_dictionary.h"

#include "dic/read/byte_reader.h"

namespace varezuzad::dic {
namespace {

Result<LoadedDictionary> load(std::span<const uint8_t> bytes, std::shared_ptr<const DictionaryFile> file) {
  LoadedDictionary dictionary;
  VZ_ASSIGN_OR_RETURN(dictionary.description, parse_description(bytes));
  const Description& d = dictionary.description;

  std::optional<ConnectionMatrix> matrix;
  // The connection matrix may be absent, so its record is looked up first and a missing one leaves
  // `matrix` empty; for every other part a find_part failure ends the load.
  if (d.find_record(dict_part_name(DictPart::ConnMatrix)) != nullptr) {
    VZ_ASSIGN_OR_RETURN(const auto part, find_part(d, DictPart::ConnMatrix, bytes));
    VZ_ASSIGN_OR_RETURN(matrix, parse_conn_matrix(part));
  }
  VZ_ASSIGN_OR_RETURN(const auto pos_part, find_part(d, DictPart::Pos, bytes));
  VZ_ASSIGN_OR_RETURN(auto pos_list, parse_pos_table(pos_part));
  dictionary.grammar = Grammar(std::move(pos_list), std::move(matrix));

  VZ_ASSIGN_OR_RETURN(const auto trie_part, find_part(d, DictPart::TrieIndex, bytes));
  VZ_ASSIGN_OR_RETURN(const auto word_ids_part, find_part(d, DictPart::WordPointers, bytes));
  VZ_ASSIGN_OR_RETURN(const auto entries_part, find_part(d, DictPart::Entries, bytes));
  // The entries are validated before any view is built, so the lexicon is never given an Entries
  // part whose indexed entries fail the size checks.
  VZ_RETURN_IF_ERROR(validate_entries(entries_part, d.num_total_entries));
  VZ_ASSIGN_OR_RETURN(const auto strings_part, find_part(d, DictPart::Strings, bytes));

  // Whole elements only: a 10-byte trie part gives 2 u32 values, and the Entries part below is cut
  // the same way into u64 values.
  DoubleArrayTrie trie(CowArray<uint32_t>::from_bytes(trie_part, 0, trie_part.size() / 4));
  WordParams params(CowArray<uint64_t>::from_bytes(entries_part, 0, entries_part.size() / 8));
  dictionary.lexicon = Lexicon(std::move(trie), WordIdTable(word_ids_part), std::move(params), entries_part,
                               strings_part, d.num_total_entries, file);
  // The move comes last because `file` is also the Lexicon's argument above; moving it earlier
  // would hand the Lexicon a null pointer.
  dictionary.file = std::move(file);
  return dictionary;
}

}  // namespace

Result<LoadedDictionary> load_dictionary(std::shared_ptr<const DictionaryFile> file) {
  // The span is taken in its own statement because the order in which the two arguments of load
  // are evaluated is unspecified, and the moved-from `file` could be null by then.
  const auto bytes = file->bytes();
  return load(bytes, std::move(file));
}

Result<LoadedDictionary> load_dictionary(std::span<const uint8_t> bytes) { return load(bytes, nullptr); }

Result<LoadedDictionary> load_system_dictionary(std::shared_ptr<const DictionaryFile> file) {
  VZ_ASSIGN_OR_RETURN(auto dictionary, load_dictionary(std::move(file)));
  // A non-empty reference marks a user dictionary.
  if (!dictionary.description.reference.empty()) return fail(invalid_header(InvalidHeaderKind::InvalidSystemDictVersion));
  return dictionary;
}

Result<LoadedDictionary> load_user_dictionary(std::shared_ptr<const DictionaryFile> file) {
  VZ_ASSIGN_OR_RETURN(auto dictionary, load_dictionary(std::move(file)));
  if (dictionary.description.reference.empty()) return fail(invalid_header(InvalidHeaderKind::InvalidUserDictVersion));
  return dictionary;
}

Result<std::unordered_map<uint32_t, std::string>> load_reference_id_table(std::span<const uint8_t> bytes,
                                                                          const Description& description) {
  std::unordered_map<uint32_t, std::string> table;
  if (description.find_record(dict_part_name(DictPart::ReferenceIdTable)) == nullptr) return table;
  VZ_ASSIGN_OR_RETURN(const auto part, find_part(description, DictPart::ReferenceIdTable, bytes));
  ByteReader reader(part);
  // A count is followed by that many pointer and string pairs; a part that ends early fails the
  // whole call, and no partial table is returned.
  VZ_ASSIGN_OR_RETURN(const uint32_t count, reader.varint_u32());
  for (uint32_t i = 0; i < count; ++i) {
    VZ_ASSIGN_OR_RETURN(const uint32_t word_pointer, reader.varint_u32());
    VZ_ASSIGN_OR_RETURN(std::string reference_id, reader.utf8_string());
    table.insert_or_assign(word_pointer, std::move(reference_id));
  }
  return table;
}

}  // namespace varezuzad::dic
