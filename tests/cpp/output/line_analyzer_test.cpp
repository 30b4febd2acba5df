/*
 * Checks LineAnalyzer, which splits a block into lines, runs each through the tokenizer and
 * appends the result to a string in the MeCab, wakati or JSON format, optionally with surfaces
 * replaced by a Projector. Lines longer than kMaxPieceBytes are analysed in pieces but written as
 * one line with offsets counted from the line start. A line that is not UTF-8 stops the block with
 * an error, and the line count says how many lines were written.
 */
#include "output/line_analyzer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "analysis/analysis_fixture.h"
#include "output/long_text.h"

namespace varezuzad::output {
namespace {

using analysis::testing::FakeOov;
using analysis::testing::row;
using analysis::testing::TestDictionary;

// 東京 and 都 are words (POS 名詞,一般,*,*,*,*, reading ヨミ); every other character is an
// out-of-vocabulary word of its own.
struct Fixture {
  std::shared_ptr<TestDictionary> dic = TestDictionary::build(row("東京", 1, 1, 10) + row("都", 1, 1, 10));
  FakeOov oov;
  analysis::AnalysisContext context;
  std::unique_ptr<analysis::StatefulTokenizer> tokenizer;

  // The OOV provider is added to the context before the tokenizer is made from it.
  Fixture() {
    context = dic->context(dic);
    context.oov.push_back(&oov);
    tokenizer = std::make_unique<analysis::StatefulTokenizer>(context, false, analysis::SplitMode::C);
    tokenizer->set_subset(dic::InfoSubset{0});  // the analyzer widens it to what it writes
  }

  // Each call uses a fresh analyzer; a failure is reported through EXPECT and the line count is
  // discarded.
  std::string write(OutputFormat format, std::string_view block, ProjectorRef projector = nullptr) {
    LineAnalyzer analyzer(context, format, std::move(projector));
    std::string out;
    size_t lines = 0;
    const Status status = analyzer.analyze_lines(*tokenizer, block, out, lines);
    EXPECT_TRUE(status) << status.error().display();
    return out;
  }
};

TEST(LineAnalyzerTest, WritesEachFormatLineByLine) {
  Fixture f;
  // A carriage return before the line end is dropped; the empty line counts; the last line
  // needs no line end.
  const std::string block = "東京 都\r\n\nx";
  // MeCab writes one row per morpheme and EOS per line; the space between 東京 and 都 is not written
  // by MeCab or wakati.
  EXPECT_EQ(f.write(OutputFormat::Mecab, block),
            "東京\t名詞,一般,*,*,*,*,東京,ヨミ\n"
            "都\t名詞,一般,*,*,*,*,都,ヨミ\n"
            "EOS\n"
            "EOS\n"
            "x\t名詞,一般,*,*,*,*,x,x\n"
            "EOS\n");
  EXPECT_EQ(f.write(OutputFormat::Wakati, block), "東京 都\n\nx\n");
  // JSON keeps the white space morpheme and writes every field.
  EXPECT_EQ(f.write(OutputFormat::Json, "都 \"x"),
            "{\"text\": \"都 \\\"x\", \"morphemes\": ["
            "{\"surface\": \"都\", \"begin\": 0, \"end\": 1, \"pos\": [\"名詞\", \"一般\", \"*\", \"*\", \"*\", \"*\"], "
            "\"dictionary_form\": \"都\", \"normalized_form\": \"都\", \"reading_form\": \"ヨミ\", \"is_oov\": false}, "
            "{\"surface\": \" \", \"begin\": 1, \"end\": 2, \"pos\": [\"名詞\", \"一般\", \"*\", \"*\", \"*\", \"*\"], "
            "\"dictionary_form\": \" \", \"normalized_form\": \" \", \"reading_form\": \" \", \"is_oov\": true}, "
            "{\"surface\": \"\\\"\", \"begin\": 2, \"end\": 3, \"pos\": [\"名詞\", \"一般\", \"*\", \"*\", \"*\", \"*\"], "
            "\"dictionary_form\": \"\\\"\", \"normalized_form\": \"\\\"\", \"reading_form\": \"\\\"\", \"is_oov\": true}, "
            "{\"surface\": \"x\", \"begin\": 3, \"end\": 4, \"pos\": [\"名詞\", \"一般\", \"*\", \"*\", \"*\", \"*\"], "
            "\"dictionary_form\": \"x\", \"normalized_form\": \"x\", \"reading_form\": \"x\", \"is_oov\": true}]}\n");
}

// The loop stops only once the line exceeds kMaxPieceBytes, so it is cut into at least two pieces,
// yet wakati output joins them with single spaces on one line.
TEST(LineAnalyzerTest, LongLinesAreAnalysedInPiecesAndReportedAsOneLine) {
  Fixture f;
  std::string line;
  while (line.size() <= kMaxPieceBytes) line += "東京。";  // 9 bytes, 3 characters
  const std::string wakati = f.write(OutputFormat::Wakati, line + "\n");
  std::string expected;
  for (size_t i = 0; i < line.size() / 9; ++i) expected += i == 0 ? "東京 。" : " 東京 。";
  EXPECT_EQ(wakati, expected + "\n");
  // Offsets count from the start of the line, across pieces.
  const std::string json = f.write(OutputFormat::Json, line);
  // JSON offsets count characters, so the last morpheme spans characters - 1 to characters, and
  // only the final newline appears.
  const size_t characters = line.size() / 3;
  EXPECT_NE(json.find("\"begin\": " + std::to_string(characters - 1) + ", \"end\": " + std::to_string(characters)),
            std::string::npos);
  EXPECT_EQ(json.back(), '\n');
  EXPECT_EQ(json.find('\n'), json.size() - 1);
}

// The Reading projection replaces each written surface with the reading ヨミ; the MeCab fields still
// show the dictionary form 都.
TEST(LineAnalyzerTest, ProjectedSurfaces) {
  Fixture f;
  auto projector = Projector::build(config::Projection::Reading, f.dic->grammar).value();
  EXPECT_EQ(f.write(OutputFormat::Wakati, "東京都", projector), "ヨミ ヨミ\n");
  EXPECT_EQ(f.write(OutputFormat::Mecab, "都", projector), "ヨミ\t名詞,一般,*,*,*,*,都,ヨミ\nEOS\n");
}

TEST(LineAnalyzerTest, StopsAtALineThatIsNotUtf8) {
  Fixture f;
  LineAnalyzer analyzer(f.context, OutputFormat::Wakati, nullptr);
  std::string out;
  size_t lines = 0;
  const Status status = analyzer.analyze_lines(*f.tokenizer, "東京\n都\n\xff\xfe\n東京\n", out, lines);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().kind(), ErrorKind::InvalidDataFormat);
  EXPECT_EQ(status.error().display(), "Invalid data format: not valid UTF-8 at line 3");
  EXPECT_EQ(lines, 2u);
  EXPECT_EQ(out, "東京\n都\n");
  // The analyzer and the tokenizer stay usable.
  ASSERT_TRUE(analyzer.analyze_lines(*f.tokenizer, "都", out, lines));
  EXPECT_EQ(out, "東京\n都\n都\n");
}

}  // namespace
}  // namespace varezuzad::output
