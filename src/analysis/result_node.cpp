#include "analysis/result_node.h"

#include "analysis/lattice.h"
#include "dic/lexicon_set.h"
#include "input_text/buffer.h"

namespace varezuzad::analysis {
namespace {

Node joined_node(uint32_t word_id, const ResultNode& first, const ResultNode& last) {
  Node n;
  n.word_id = word_id;
  n.begin = first.node.begin;
  n.end = last.node.end;
  n.left_id = ResultNode::kNoConnectionId;
  n.right_id = ResultNode::kNoConnectionId;
  n.cost = ResultNode::kJoinedCost;
  return n;
}

void splice(Path& path, size_t b, size_t e, ResultNode joined) {
  path[b] = std::move(joined);
  path.erase(path.begin() + static_cast<std::ptrdiff_t>(b + 1), path.begin() + static_cast<std::ptrdiff_t>(e));
}

}  // namespace

ResultNode ResultNode::oov(const Node& node, int32_t total, uint16_t begin_byte, uint16_t end_byte, std::string_view text) {
  ResultNode r;
  r.node = node;
  r.total_cost = total;
  r.begin_byte = begin_byte;
  r.end_byte = end_byte;
  r.info.pos_id = static_cast<uint16_t>(node.word_id & 0xFFFF);
  r.info.index_form_length = end_byte - begin_byte;
  const std::string s(text);
  r.strings = dic::StringsCache::filled(s, s, s, s);
  return r;
}

void ResultNode::write(std::ostream& out) const {
  out << node.begin << ' ' << node.end << ' ';
  write_word_id(out, node.word_id);
  out << ' ' << info.pos_id << ' ' << node.left_id << ' ' << node.right_id << ' ' << node.cost;
}

Result<Path> concat_nodes(Path path, size_t b, size_t e, std::optional<std::string_view> normalized_form,
                          const dic::LexiconSet& lexicon) {
  if (b >= e) return fail(Error::invalid_range(b, e));
  const size_t surface_bytes = path[e - 1].end_byte - path[b].begin_byte;
  std::string headword, reading, normalized, dictionary;
  headword.reserve(surface_bytes);
  reading.reserve(surface_bytes);
  dictionary.reserve(surface_bytes);
  if (normalized_form) {
    normalized = *normalized_form;
  } else {
    normalized.reserve(surface_bytes);
  }
  uint16_t length = 0;
  for (size_t i = b; i < e; ++i) {
    ResultNode& part = path[i];
    VZ_ASSIGN_OR_RETURN(std::string_view h, part.headword(lexicon));
    headword += h;
    VZ_ASSIGN_OR_RETURN(std::string_view r, part.reading_form(lexicon));
    reading += r;
    VZ_ASSIGN_OR_RETURN(std::string_view d, part.dictionary_form(lexicon));
    dictionary += d;
    if (!normalized_form) {
      VZ_ASSIGN_OR_RETURN(std::string_view n, part.normalized_form(lexicon));
      normalized += n;
    }
    length = static_cast<uint16_t>(length + part.info.index_form_length);
  }
  const uint16_t pos_id = path[b].info.pos_id;
  ResultNode joined;
  joined.node = joined_node(Node::oov_word_id(pos_id), path[b], path[e - 1]);
  joined.total_cost = path[e - 1].total_cost;
  joined.begin_byte = path[b].begin_byte;
  joined.end_byte = path[e - 1].end_byte;
  joined.info.pos_id = pos_id;
  joined.info.index_form_length = length;
  joined.strings = dic::StringsCache::filled(std::move(headword), std::move(reading), std::move(normalized),
                                             std::move(dictionary));
  splice(path, b, e, std::move(joined));
  return path;
}

Result<Path> concat_oov_nodes(Path path, size_t b, size_t e, uint16_t pos_id, const Lattice& lattice,
                              const dic::LexiconSet& lexicon, const input_text::InputBuffer& input) {
  if (b >= e) return fail(Error::invalid_range(b, e));
  const uint16_t begin = path[b].node.begin;
  const uint16_t end = path[e - 1].node.end;
  const uint16_t begin_byte = path[b].begin_byte;
  const uint16_t end_byte = path[e - 1].end_byte;

  // The cheapest lattice node over exactly [begin, end); the earliest wins ties.
  std::optional<size_t> match;
  const std::span<const Node> candidates = lattice.nodes_ending_at(end);
  for (size_t i = 0; i < candidates.size(); ++i) {
    if (candidates[i].begin != begin) continue;
    if (!match || candidates[i].cost < candidates[*match].cost) match = i;
  }
  if (match) {
    const Node& found = candidates[*match];
    if (found.word_id != Node::kBosWordId && found.word_id != Node::kEosWordId) {
      const int32_t total = lattice.total(end, *match);
      if (found.is_oov()) {
        splice(path, b, e, ResultNode::oov(found, total, begin_byte, end_byte, input.curr_slice_c(begin, end)));
        return path;
      }
      VZ_ASSIGN_OR_RETURN(dic::WordInfoData info, lexicon.word_info(dic::WordId(found.word_id), dic::InfoSubset{}));
      ResultNode joined;
      joined.node = found;
      joined.total_cost = total;
      joined.begin_byte = begin_byte;
      joined.end_byte = end_byte;
      joined.info = std::move(info);
      splice(path, b, e, std::move(joined));
      return path;
    }
  }

  std::string headword;
  headword.reserve(end_byte - begin_byte);
  uint16_t length = 0;
  for (size_t i = b; i < e; ++i) {
    VZ_ASSIGN_OR_RETURN(std::string_view h, path[i].headword(lexicon));
    headword += h;
    length = static_cast<uint16_t>(length + path[i].info.index_form_length);
  }
  ResultNode joined;
  joined.node = joined_node(Node::oov_word_id(pos_id), path[b], path[e - 1]);
  joined.total_cost = path[e - 1].total_cost;
  joined.begin_byte = begin_byte;
  joined.end_byte = end_byte;
  joined.info.pos_id = pos_id;
  joined.info.index_form_length = length;
  joined.strings = dic::StringsCache::filled(headword, headword, headword, headword);
  splice(path, b, e, std::move(joined));
  return path;
}

}  // namespace varezuzad::analysis
