/*
 * Tests for SourceReader, which reads a DataSource through a buffer of chosen size. window() shows
 * the buffered bytes not yet consumed, consume() drops bytes from its front, and read_more()
 * returns whether new bytes arrived, with false at the end. Read errors come back as a failed
 * result. The tests cover regular files, named pipes and records longer than the buffer. They also
 * check that the lexicon CSV reader and the matrix parser give the same results through buffers of
 * 1 to 40 bytes as from memory.
 */
#include "dic/build/data_source.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "dic/build/conn_matrix_reader.h"
#include "dic/build/lexicon/lexicon_reader.h"

namespace varezuzad::build {
namespace {

// A scratch directory, removed afterwards.
struct Scratch {
  std::filesystem::path dir;
  Scratch() {
    char pattern[] = "/tmp/vz-data-source-XXXXXX";
    // mkdtemp replaces the XXXXXX in place and returns the created directory's name, so the
    // pattern must be a writable array.
    dir = ::mkdtemp(pattern);
  }
  ~Scratch() { std::filesystem::remove_all(dir); }
  std::string file(const std::string& name, const std::string& content) const {
    std::ofstream(dir / name, std::ios::binary) << content;
    return (dir / name).string();
  }
};

// Everything a reader yields, consuming as it goes.
std::string read_all(SourceReader& reader) {
  std::string all;
  while (true) {
    // Everything in the window is consumed before each read_more(), so the buffer never has to
    // grow here.
    all += reader.window();
    reader.consume(reader.window().size());
    auto more = reader.read_more();
    EXPECT_TRUE(more);
    // A failed read or a false result (no more input) ends the loop.
    if (!more || !*more) return all;
  }
}

TEST(SourceReaderTest, ReadsFilesAndPipesToTheirEnd) {
  Scratch scratch;
  std::string content;
  for (int i = 0; i < 5000; ++i) content += "line " + std::to_string(i) + "\n";
  // A 100-byte buffer against tens of kilobytes of content forces many refills.
  auto file = SourceReader::open(DataSource::file(scratch.file("a.txt", content)), 100);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->size(), content.size());
  EXPECT_EQ(read_all(*file), content);
  EXPECT_EQ(file->consumed(), content.size());

  // A named pipe has no size: it is read until the writer closes it.
  const std::string fifo = (scratch.dir / "pipe").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO for writing blocks until a reader opens it, so the writer runs on its own
  // thread while the reader opens the other end.
  std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << content; });
  auto pipe = SourceReader::open(DataSource::file(fifo), 64);
  ASSERT_TRUE(pipe);
  // A pipe reports size 0 because its length is unknown.
  EXPECT_EQ(pipe->size(), 0u);
  EXPECT_EQ(read_all(*pipe), content);
  writer.join();

  auto missing = SourceReader::open(DataSource::file((scratch.dir / "missing").string()));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), ErrorKind::Io);
  EXPECT_TRUE(missing.error().display().starts_with("IO Error: ")) << missing.error().display();
  // Opening a directory as a file also fails with an Io error.
  auto directory = SourceReader::open(DataSource::file(scratch.dir.string()));
  ASSERT_FALSE(directory);
  EXPECT_EQ(directory.error().kind(), ErrorKind::Io);
}

TEST(SourceReaderTest, ARecordLongerThanTheBufferGrowsIt) {
  Scratch scratch;
  const std::string content = std::string(1000, 'x') + "\n";
  // A 16-byte buffer against a 1001-byte record means the buffer must grow to hold all of it.
  auto reader = SourceReader::open(DataSource::file(scratch.file("long.txt", content)), 16);
  ASSERT_TRUE(reader);
  // Without consuming, every read keeps what was there and appends.
  while (true) {
    auto more = reader->read_more();
    ASSERT_TRUE(more);
    if (!*more) break;
  }
  EXPECT_EQ(reader->window(), content);
}

// Parsing through a buffer of every small size splits records, quoted fields, CR LF pairs
// and numbers at every possible place; the result must be the same as from memory.
TEST(SourceReaderTest, ParsersGiveTheSameResultWhateverThePieces) {
  Scratch scratch;
  // The text packs in a UTF-8 BOM, CR LF, a blank line, a quoted field holding a comma, a doubled
  // quote, a line break inside quotes, a lone CR ending and trailing empty fields.
  const std::string lexicon =
      "\xEF\xBB\xBF東京,1,2,3,東京,名詞,固有名詞,地名,一般,*,*,トウキョウ,*,*,C,*,*,*\r\n"
      "\r\n"
      "\"京,都\",1,2,-30,\"京\"\"都\",名詞,固有名詞,地名,一般,*,*,\"キョウ\nト\",*,*,C,0,*,*\r"
      "大阪,1,2,3,大阪,名詞,固有名詞,地名,一般,*,*,オオサカ,*,*,C,*,*,*,,";
  const std::string lexicon_path = scratch.file("lex.csv", lexicon);
  LexiconCollector whole;
  ASSERT_TRUE(read_lexicon_csv(lexicon, "lex.csv", {}, whole));
  ASSERT_EQ(whole.entries.size(), 3u);
  EXPECT_EQ(whole.text(whole.entries[1].headword), "京\"都");
  EXPECT_EQ(whole.entries[2].line, 5u);  // after a blank line and a line break inside quotes

  // The matrix adds an explicit plus sign, both int16 extremes, a trailing extra field, a tab,
  // leading spaces and no final newline.
  const std::string matrix = "3 2\n0 0 12345\n1 0 -7\r\n\n  2 1\t+32767 ignored\n0 1 -32768";
  const std::string matrix_path = scratch.file("matrix.def", matrix);
  auto expected = parse_conn_matrix(matrix, "m");
  ASSERT_TRUE(expected);

  // Every buffer size from 1 to 40 bytes is tried, so a multi-byte character, a quote or a CR LF
  // pair falls across a buffer edge at some size.
  for (size_t buffer = 1; buffer <= 40; ++buffer) {
    auto source = SourceReader::open(DataSource::file(lexicon_path), buffer);
    ASSERT_TRUE(source);
    LexiconCollector pieces;
    auto rows = read_lexicon_csv(*source, "lex.csv", {}, pieces);
    ASSERT_TRUE(rows) << buffer << ": " << rows.error().display();
    ASSERT_EQ(pieces.entries.size(), whole.entries.size()) << buffer;
    for (size_t i = 0; i < whole.entries.size(); ++i) {
      EXPECT_EQ(pieces.text(pieces.entries[i].index_form), whole.text(whole.entries[i].index_form)) << buffer;
      EXPECT_EQ(pieces.text(pieces.entries[i].reading_form), whole.text(whole.entries[i].reading_form)) << buffer;
      EXPECT_EQ(pieces.entries[i].cost, whole.entries[i].cost) << buffer;
      EXPECT_EQ(pieces.entries[i].line, whole.entries[i].line) << buffer;
    }

    auto matrix_source = SourceReader::open(DataSource::file(matrix_path), buffer);
    ASSERT_TRUE(matrix_source);
    auto parsed = parse_conn_matrix(*matrix_source, "m");
    ASSERT_TRUE(parsed) << buffer << ": " << parsed.error().display();
    for (int right = 0; right < 2; ++right) {
      for (int left = 0; left < 3; ++left) EXPECT_EQ(parsed->cost(left, right), expected->cost(left, right)) << buffer;
    }
  }
  EXPECT_EQ(expected->cost(0, 0), 12345);
  EXPECT_EQ(expected->cost(1, 0), -7);
  EXPECT_EQ(expected->cost(2, 1), 32767);
  EXPECT_EQ(expected->cost(0, 1), -32768);
}

}  // namespace
}  // namespace varezuzad::build
