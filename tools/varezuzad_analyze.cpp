// varezuzad_analyze: analyses a text file (or standard input) line by line and prints each
// morpheme as "surface\tPOS1,...,POS6" with an "EOS" line after every input line, or with
// --summary only the throughput. With --full each morpheme line also carries its character
// offsets in the original text, word id, POS id, connection ids, word cost, total cost and its
// normalized form, dictionary form and reading (for comparing whole results of two builds).
// A development and benchmarking tool, not part of the API.
//
//   varezuzad_analyze (--config FILE | --dict system.dic) [--mode A|B|C] [--summary | --full] [--debug]
//                     [FILE]
//
// Built-in plugins named in the configuration that this build does not have are left out
// (with a note on standard error), so that the compiled-in defaults work with any dictionary.
// Lines longer than the analysis input limit are cut at sentence ends (。) or else at
// character boundaries below the limit.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "analysis/analysis_context.h"
#include "analysis/stateful_tokenizer.h"
#include "config/config.h"
#include "config/embedded_resources.h"
#include "dic/assembly/assembled_dictionary.h"
#include "dic/assembly/headword_analysis.h"
#include "input_text/buffer.h"
#include "plugin/builtin_plugins.h"

namespace vz = varezuzad;
namespace fs = std::filesystem;

namespace {

struct Options {
  std::string config_path;
  std::string dict_path;
  std::string input_path;
  vz::analysis::SplitMode mode = vz::analysis::SplitMode::C;
  bool summary = false;
  bool full = false;
  bool debug = false;
};

int usage(const char* message) {
  std::fprintf(stderr, "varezuzad_analyze: %s\n", message);
  std::fprintf(stderr,
               "usage: varezuzad_analyze (--config FILE | --dict system.dic) [--mode A|B|C] [--summary | --full] [--debug] "
               "[FILE]\n");
  return 2;
}

bool builtin_exists(const std::string& list, std::string_view short_name) {
  if (list == "inputTextPlugin") return vz::plugin::make_builtin_input_text(short_name) != nullptr;
  if (list == "oovProviderPlugin") return vz::plugin::make_builtin_oov_provider(short_name) != nullptr;
  if (list == "pathRewritePlugin") return vz::plugin::make_builtin_path_rewrite(short_name) != nullptr;
  if (list == "connectionCostPlugin") return vz::plugin::make_builtin_connection_cost(short_name) != nullptr;
  return true;
}

// Drops the built-in plugins this build lacks from the four plugin lists.
void keep_existing_plugins(nlohmann::json& doc) {
  for (const char* list : {"inputTextPlugin", "oovProviderPlugin", "pathRewritePlugin", "connectionCostPlugin"}) {
    if (!doc.contains(list) || !doc[list].is_array()) continue;
    nlohmann::json kept = nlohmann::json::array();
    for (const auto& settings : doc[list]) {
      const std::string name = settings.is_object() && settings.contains("class") && settings["class"].is_string()
                                   ? settings["class"].get<std::string>()
                                   : std::string();
      if (name.starts_with(vz::plugin::kBuiltinPrefix) &&
          !builtin_exists(list, std::string_view(name).substr(vz::plugin::kBuiltinPrefix.size()))) {
        std::fprintf(stderr, "varezuzad_analyze: leaving out %s (not in this build)\n", name.c_str());
        continue;
      }
      kept.push_back(settings);
    }
    doc[list] = std::move(kept);
  }
}

vz::Result<vz::config::Config> make_config(const Options& o) {
  std::string text;
  fs::path root;
  if (!o.config_path.empty()) {
    std::ifstream in(o.config_path, std::ios::binary);
    if (!in) return vz::fail(vz::Error::io(errno, o.config_path));
    text.assign(std::istreambuf_iterator<char>(in), {});
    root = fs::absolute(o.config_path).parent_path();
  } else {
    text = std::string(vz::config::embedded_resource_bytes(vz::config::EmbeddedResource::VelkariJson));
    root = fs::absolute(o.dict_path).parent_path();
  }
  nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    return vz::fail(vz::Error::with_text(vz::ErrorKind::JsonDecode, "configuration is not a JSON object"));
  }
  if (!o.dict_path.empty()) doc["systemDict"] = fs::absolute(o.dict_path).string();
  if (!doc.contains("path")) doc["path"] = root.string();
  keep_existing_plugins(doc);
  VZ_ASSIGN_OR_RETURN(vz::config::ConfigBuilder builder, vz::config::ConfigBuilder::from_bytes(doc.dump()));
  builder.embedded_root_last();
  return builder.build();
}

// The longest prefix of `line` (at most `limit` bytes) that ends after a "。", or else at a
// character boundary.
size_t cut_point(std::string_view line, size_t limit) {
  if (line.size() <= limit) return line.size();
  const std::string_view head = line.substr(0, limit);
  const size_t stop = head.rfind("。");
  if (stop != std::string_view::npos && stop > 0) return stop + std::strlen("。");
  size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
  return cut > 0 ? cut : limit;
}

class Analyzer {
 public:
  Analyzer(vz::analysis::AnalysisContext context, const Options& o) : tokenizer_(std::move(context), o.debug, o.mode), summary_(o.summary), full_(o.full) {
    uint32_t subset = vz::dic::InfoSubset::kPosId;
    if (o.mode == vz::analysis::SplitMode::A) subset |= vz::dic::InfoSubset::kSplitA | vz::dic::InfoSubset::kIndexFormLength;
    if (o.mode == vz::analysis::SplitMode::B) subset |= vz::dic::InfoSubset::kSplitB | vz::dic::InfoSubset::kIndexFormLength;
    tokenizer_.set_subset(vz::dic::InfoSubset{subset});
    out_.reserve(1 << 20);
  }

  // Analyses one input line (without its newline); the EOS line follows its last piece. A
  // piece that fails is reported on standard error and left out; false when any did.
  bool line(std::string_view text) {
    constexpr size_t kLimit = vz::input_text::InputBuffer::kMaxOriginalLength;
    bool ok = true;
    while (true) {
      const size_t cut = cut_point(text, kLimit);
      ok = piece(text.substr(0, cut)) && ok;
      text.remove_prefix(cut);
      if (text.empty()) break;
    }
    ++lines_;
    if (!summary_) {
      out_ += "EOS\n";
      flush_if_full();
    }
    return ok;
  }

  void finish() {
    std::fwrite(out_.data(), 1, out_.size(), stdout);
    out_.clear();
    std::fflush(stdout);
  }
  uint64_t tokens() const { return tokens_; }
  uint64_t lines() const { return lines_; }

 private:
  bool piece(std::string_view text) {
    tokenizer_.reset().push_str(text);
    if (auto st = tokenizer_.do_tokenize(); !st) {
      std::fprintf(stderr, "varezuzad_analyze: line %llu: %s\n", static_cast<unsigned long long>(lines_ + 1),
                   st.error().display().c_str());
      return false;
    }
    const vz::input_text::InputBuffer& input = tokenizer_.input();
    const vz::dic::Grammar& grammar = *tokenizer_.context().grammar;
    for (const vz::analysis::ResultNode& r : tokenizer_.top_path()) {
      ++tokens_;
      if (summary_) continue;
      const size_t b = input.to_orig_byte_idx(r.begin_byte);
      out_ += input.original().substr(b, input.to_orig_byte_idx(r.end_byte) - b);
      out_ += '\t';
      const vz::dic::PosEntry& pos = grammar.pos(r.info.pos_id);
      for (size_t k = 0; k < pos.size(); ++k) {
        if (k) out_ += ',';
        out_ += pos[k];
      }
      if (full_ && !write_details(r)) return false;
      out_ += '\n';
    }
    flush_if_full();
    return true;
  }

  // "\tbegin end (dic, ptr) pos left right cost total\tnormalized\tdictionary\treading".
  bool write_details(const vz::analysis::ResultNode& node) {
    const vz::input_text::InputBuffer& input = tokenizer_.input();
    const vz::dic::LexiconSet& lexicon = *tokenizer_.context().lexicon;
    const uint32_t dictionary_id = node.word_id() >> 28;
    char numbers[160];
    std::snprintf(numbers, sizeof numbers, "\t%zu %zu (%d, %u) %u %u %u %d %d", input.to_orig_char_idx(node.begin()),
                  input.to_orig_char_idx(node.end()), node.is_oov() ? -1 : static_cast<int>(dictionary_id),
                  node.word_id() & 0x0FFFFFFF, node.info.pos_id, node.node.left_id, node.node.right_id, node.node.cost,
                  node.total_cost);
    out_ += numbers;
    vz::analysis::ResultNode copy = node;
    for (auto form : {copy.normalized_form(lexicon), copy.dictionary_form(lexicon), copy.reading_form(lexicon)}) {
      if (!form) {
        std::fprintf(stderr, "varezuzad_analyze: line %llu: %s\n", static_cast<unsigned long long>(lines_ + 1),
                     form.error().display().c_str());
        return false;
      }
      out_ += '\t';
      out_ += *form;
    }
    return true;
  }

  void flush_if_full() {
    if (out_.size() > (1 << 20)) finish();
  }

  vz::analysis::StatefulTokenizer tokenizer_;
  bool summary_;
  bool full_;
  std::string out_;
  uint64_t tokens_ = 0;
  uint64_t lines_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (a == "--config" || a == "--dict" || a == "--mode") {
      const char* v = value();
      if (!v) return usage("missing value");
      if (a == "--config") o.config_path = v;
      if (a == "--dict") o.dict_path = v;
      if (a == "--mode") {
        const std::string_view m = v;
        if (m == "A" || m == "a") o.mode = vz::analysis::SplitMode::A;
        else if (m == "B" || m == "b") o.mode = vz::analysis::SplitMode::B;
        else if (m == "C" || m == "c") o.mode = vz::analysis::SplitMode::C;
        else return usage("--mode takes A, B or C");
      }
    } else if (a == "--summary") {
      o.summary = true;
    } else if (a == "--full") {
      o.full = true;
    } else if (a == "--debug") {
      o.debug = true;
    } else if (a.starts_with("--")) {
      return usage("unknown option");
    } else if (o.input_path.empty()) {
      o.input_path = a;
    } else {
      return usage("more than one input file");
    }
  }
  if (o.config_path.empty() == o.dict_path.empty()) return usage("give exactly one of --config and --dict");

  auto config = make_config(o);
  if (!config) {
    std::fprintf(stderr, "varezuzad_analyze: %s\n", config.error().display().c_str());
    return 1;
  }
  auto dictionary = vz::dic::assemble(*config, vz::analysis::analyze_headword);
  if (!dictionary) {
    std::fprintf(stderr, "varezuzad_analyze: %s\n", dictionary.error().display().c_str());
    return 1;
  }

  std::FILE* in = stdin;
  if (!o.input_path.empty()) {
    in = std::fopen(o.input_path.c_str(), "rb");
    if (!in) {
      std::fprintf(stderr, "varezuzad_analyze: %s: %s\n", o.input_path.c_str(), std::strerror(errno));
      return 1;
    }
  }

  Analyzer analyzer(vz::analysis::AnalysisContext::of(*dictionary), o);
  const auto start = std::chrono::steady_clock::now();
  uint64_t bytes = 0;
  std::string line;
  char chunk[1 << 16];
  bool ok = true;
  // Reads whole lines of any length; a final line without a newline counts too.
  while (true) {
    const size_t got = std::fread(chunk, 1, sizeof chunk, in);
    if (got == 0) break;
    bytes += got;
    std::string_view view(chunk, got);
    while (true) {
      const size_t nl = view.find('\n');
      if (nl == std::string_view::npos) {
        line.append(view);
        break;
      }
      line.append(view.substr(0, nl));
      if (!line.empty() && line.back() == '\r') line.pop_back();
      ok = analyzer.line(line) && ok;
      line.clear();
      view.remove_prefix(nl + 1);
    }
  }
  if (!line.empty()) ok = analyzer.line(line) && ok;
  if (in != stdin) std::fclose(in);
  analyzer.finish();

  if (o.summary) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("bytes %llu\nlines %llu\ntokens %llu\nseconds %.3f\nMB/s %.2f\ntokens/s %.0f\n",
                static_cast<unsigned long long>(bytes), static_cast<unsigned long long>(analyzer.lines()),
                static_cast<unsigned long long>(analyzer.tokens()), seconds, bytes / 1e6 / seconds,
                analyzer.tokens() / seconds);
  }
  return ok ? 0 : 1;
}
