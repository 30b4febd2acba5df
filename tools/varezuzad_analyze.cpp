// varezuzad_analyze: analyses a text file (or standard input) line by line and prints every
// line in an output format (mecab by default: "surface\tPOS1,...,POS6,dictionary form,reading"
// per morpheme and "EOS" after every input line; or wakati, json), or with --summary only the
// throughput of the analysis. With --full each morpheme line is "surface\tPOS1,...,POS6" and its
// character offsets in the original text, word id, POS id, connection ids, word cost, total
// cost, normalized form, dictionary form and reading (for comparing whole results of two
// builds). A development and benchmarking tool, not part of the API.
//
//   varezuzad_analyze (--config FILE | --dict system.dic) [--mode A|B|C] [--format F | --summary | --full]
//                     [--debug] [FILE]
//
// Built-in plugins named in the configuration that this build does not have are left out
// (with a note on standard error), so that the compiled-in defaults work with any dictionary.
// Long lines are cut into pieces as the command line cuts them (output/long_text.h).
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
#include "output/line_analyzer.h"
#include "output/long_text.h"
#include "output/output_format.h"
#include "plugin/builtin_plugins.h"

namespace vz = varezuzad;
namespace fs = std::filesystem;

namespace {

struct Options {
  std::string config_path;
  std::string dict_path;
  std::string input_path;
  vz::analysis::SplitMode mode = vz::analysis::SplitMode::C;
  vz::output::OutputFormat format = vz::output::OutputFormat::Mecab;
  bool summary = false;
  bool full = false;
  bool debug = false;
};

int usage(const char* message) {
  std::fprintf(stderr, "varezuzad_analyze: %s\n", message);
  std::fprintf(stderr,
               "usage: varezuzad_analyze (--config FILE | --dict system.dic) [--mode A|B|C] "
               "[--format mecab|wakati|json | --summary | --full] [--debug] [FILE]\n");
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

// Analyses blocks of whole lines, writing their output or only counting their morphemes.
class Analyzer {
 public:
  Analyzer(vz::analysis::AnalysisContext context, const Options& o)
      : tokenizer_(context, o.debug, o.mode), lines_(context, o.format, nullptr), summary_(o.summary), full_(o.full) {
    uint32_t subset = vz::dic::InfoSubset::kPosId;
    if (o.mode == vz::analysis::SplitMode::A) subset |= vz::dic::InfoSubset::kSplitA;
    if (o.mode == vz::analysis::SplitMode::B) subset |= vz::dic::InfoSubset::kSplitB;
    tokenizer_.set_subset(vz::dic::InfoSubset{subset}.widened());
    out_.reserve(1 << 20);
  }

  // Analyses the lines of `block`. A line that fails is reported on standard error and left
  // out; false when any did.
  bool block(std::string_view block) {
    bool ok = true;
    while (!block.empty()) {
      size_t done = 0;
      vz::Status status =
          summary_ || full_ ? line_by_line(block, done) : lines_.analyze_lines(tokenizer_, block, out_, done);
      lines_read_ += done;
      if (!status) {
        ++lines_read_;
        std::fprintf(stderr, "varezuzad_analyze: line %llu: %s\n", static_cast<unsigned long long>(lines_read_),
                     status.error().display().c_str());
        ok = false;
      }
      block = status ? std::string_view() : skip_lines(block, done + 1);
      if (out_.size() > (1 << 20)) finish();
    }
    return ok;
  }

  void finish() {
    std::fwrite(out_.data(), 1, out_.size(), stdout);
    out_.clear();
    std::fflush(stdout);
  }
  uint64_t tokens() const { return summary_ ? tokens_ : lines_.morphemes(); }
  uint64_t lines() const { return lines_read_; }

 private:
  static std::string_view skip_lines(std::string_view block, size_t count) {
    for (size_t i = 0; i < count && !block.empty(); ++i) {
      const size_t end = block.find('\n');
      block.remove_prefix(end == std::string_view::npos ? block.size() : end + 1);
    }
    return block;
  }

  // The analysis alone (--summary), or with every morpheme in detail (--full).
  vz::Status line_by_line(std::string_view block, size_t& done) {
    done = 0;
    for (std::string_view rest = block; !rest.empty(); ++done) {
      const size_t end = rest.find('\n');
      std::string_view line = rest.substr(0, end);
      rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
      if (line.ends_with('\r')) line.remove_suffix(1);
      vz::Status status;
      vz::output::for_each_piece(line, [&](std::string_view piece) {
        tokenizer_.reset().push_str(piece);
        status = tokenizer_.do_tokenize();
        if (status) tokens_ += tokenizer_.top_path().size();
        if (status && full_) status = write_full();
        return static_cast<bool>(status);
      });
      VZ_RETURN_IF_ERROR(status);
      if (full_) out_ += "EOS\n";
    }
    return {};
  }

  // "surface\tPOS1,...,POS6\tbegin end (dic, ptr) pos left right cost total\tnormalized\tdictionary\treading"
  // for every morpheme of the tokenizer's path.
  vz::Status write_full() {
    const vz::input_text::InputBuffer& input = tokenizer_.input();
    const vz::dic::Grammar& grammar = *tokenizer_.context().grammar;
    const vz::dic::LexiconSet& lexicon = *tokenizer_.context().lexicon;
    for (const vz::analysis::ResultNode& node : tokenizer_.top_path()) {
      const size_t b = input.to_orig_byte_idx(node.begin_byte);
      out_ += input.original().substr(b, input.to_orig_byte_idx(node.end_byte) - b);
      out_ += '\t';
      const vz::dic::PosEntry& pos = grammar.pos(node.info.pos_id);
      for (size_t k = 0; k < pos.size(); ++k) {
        if (k) out_ += ',';
        out_ += pos[k];
      }
      const uint32_t dictionary_id = node.word_id() >> 28;
      char numbers[160];
      std::snprintf(numbers, sizeof numbers, "\t%zu %zu (%d, %u) %u %u %u %d %d", input.to_orig_char_idx(node.begin()),
                    input.to_orig_char_idx(node.end()), node.is_oov() ? -1 : static_cast<int>(dictionary_id),
                    node.word_id() & 0x0FFFFFFF, node.info.pos_id, node.node.left_id, node.node.right_id,
                    node.node.cost, node.total_cost);
      out_ += numbers;
      vz::analysis::ResultNode copy = node;
      for (auto form : {copy.normalized_form(lexicon), copy.dictionary_form(lexicon), copy.reading_form(lexicon)}) {
        if (!form) return vz::fail(form.error());
        out_ += '\t';
        out_ += *form;
      }
      out_ += '\n';
    }
    return {};
  }

  vz::analysis::StatefulTokenizer tokenizer_;
  vz::output::LineAnalyzer lines_;
  bool summary_;
  bool full_;
  std::string out_;
  uint64_t tokens_ = 0;
  uint64_t lines_read_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (a == "--config" || a == "--dict" || a == "--mode" || a == "--format") {
      const char* v = value();
      if (!v) return usage("missing value");
      if (a == "--config") o.config_path = v;
      if (a == "--dict") o.dict_path = v;
      if (a == "--format") {
        const auto format = vz::output::output_format_from_name(v);
        if (!format) return usage("--format takes mecab, wakati or json");
        o.format = *format;
      }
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
  std::string pending;  // lines read, up to the last line end
  char chunk[1 << 16];
  bool ok = true;
  // Hands the analyzer blocks of whole lines; a final line without a line end counts too.
  while (true) {
    const size_t got = std::fread(chunk, 1, sizeof chunk, in);
    if (got == 0) break;
    bytes += got;
    pending.append(chunk, got);
    const size_t last = pending.rfind('\n');
    if (last == std::string::npos || pending.size() < (1 << 20)) continue;
    ok = analyzer.block(std::string_view(pending).substr(0, last + 1)) && ok;
    pending.erase(0, last + 1);
  }
  ok = analyzer.block(pending) && ok;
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
