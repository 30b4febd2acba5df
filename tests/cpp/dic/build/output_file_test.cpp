/*
 * Tests OutputFile, which stages a build's output and puts it at the target path only on commit.
 * Until commit the target keeps its old content, and the new data lives in an unnamed or hidden
 * temporary. Dropping the object without commit leaves the target as it was. Further tests check
 * the mode of new files, writing through symlinks, writing devices in place, removing temporaries
 * left by processes that have exited, and failing at create time with the path at the start of the
 * message.
 */
#include "dic/build/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace varezuzad::build {
namespace {

namespace fs = std::filesystem;

// A fresh directory made by mkdtemp and removed with everything in it on destruction; names()
// lists its entries so tests can check that no temporary was left behind.
struct Scratch {
  fs::path dir;
  Scratch() {
    // mkdtemp overwrites the XXXXXX in place, so the pattern must be a mutable array and not a
    // string literal.
    char pattern[] = "/tmp/vz-output-file-XXXXXX";
    dir = ::mkdtemp(pattern);
  }
  ~Scratch() { fs::remove_all(dir); }
  std::string path(const std::string& name) const { return (dir / name).string(); }
  std::set<std::string> names() const {
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir)) found.insert(entry.path().filename().string());
    return found;
  }
};

// Reads the whole file in binary mode; a missing file reads as an empty string.
std::string content(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

mode_t mode_of(const std::string& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  // Masking with 07777 drops the file-type bits, so the result compares directly with plain modes
  // such as 0640.
  return info.st_mode & 07777;
}

TEST(OutputFileTest, TheOldFileStaysUntilTheNewOneIsComplete) {
  Scratch scratch;
  const std::string out = scratch.path("out.dic");
  std::ofstream(out) << "working dictionary";
  ::chmod(out.c_str(), 0640);
  {
    auto file = OutputFile::create(out);
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->write("half"));
    // A write before commit must not show through the target path.
    EXPECT_EQ(content(out), "working dictionary");
    // While it is written the new file has no name of its own (or one that a later build
    // removes, where the file system has no unnamed files).
    for (const std::string& name : scratch.names()) {
      EXPECT_TRUE(name == "out.dic" || (name.starts_with(".out.dic.") && name.ends_with(".tmp"))) << name;
    }
  }  // dropped without commit: a failed build
  // The destructor without commit discards the temporary, so both the content and the directory
  // listing are unchanged.
  EXPECT_EQ(content(out), "working dictionary");
  EXPECT_EQ(scratch.names(), std::set<std::string>{"out.dic"});

  auto file = OutputFile::create(out);
  ASSERT_TRUE(file);
  const std::string_view pieces[] = {"new ", "dictionary"};
  ASSERT_TRUE(file->write(pieces));
  ASSERT_TRUE(file->commit());
  EXPECT_EQ(content(out), "new dictionary");
  EXPECT_EQ(mode_of(out), 0640u);  // the replaced file's mode
  EXPECT_EQ(scratch.names(), std::set<std::string>{"out.dic"});
}

TEST(OutputFileTest, NewFilesGetTheUsualModeAndLinksAreFollowed) {
  Scratch scratch;
  // The umask can only be read by setting it, so the test sets 022 and puts the previous mask back
  // at once.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  auto fresh = OutputFile::create(scratch.path("fresh.dic"));
  ASSERT_TRUE(fresh);
  ASSERT_TRUE(fresh->commit());
  // With a umask of 022, for example, this expects 0644.
  EXPECT_EQ(mode_of(scratch.path("fresh.dic")), 0666u & ~mask);

  std::ofstream(scratch.path("real.dic")) << "old";
  fs::create_symlink("real.dic", scratch.dir / "link.dic");
  auto linked = OutputFile::create(scratch.path("link.dic"));
  ASSERT_TRUE(linked);
  ASSERT_TRUE(linked->write("new"));
  ASSERT_TRUE(linked->commit());
  // Commit went through the link: the link is still a link, and the file it names holds the new
  // content.
  EXPECT_TRUE(fs::is_symlink(scratch.dir / "link.dic"));
  EXPECT_EQ(content(scratch.path("real.dic")), "new");

  // A device is written in place, not replaced.
  auto device = OutputFile::create("/dev/null");
  ASSERT_TRUE(device);
  ASSERT_TRUE(device->write("discarded"));
  ASSERT_TRUE(device->commit());
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST(OutputFileTest, TemporariesOfGoneProcessesAreRemoved) {
  Scratch scratch;
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);  // a process id that no longer runs
  const std::string gone = ".out.dic." + std::to_string(child) + "-0.tmp";
  const std::string mine = ".out.dic." + std::to_string(::getpid()) + "-99.tmp";
  // Four leftovers: one from the exited child, one from this running process, one whose process
  // field is not a number, and one for a different output name.
  for (const std::string& name : {gone, mine, std::string(".out.dic.x-1.tmp"), std::string(".other.dic.1-0.tmp")}) {
    std::ofstream(scratch.path(name)) << "left behind";
  }
  auto file = OutputFile::create(scratch.path("out.dic"));
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->commit());
  // Only the exited process's temporary is removed.
  EXPECT_EQ(scratch.names(),
            (std::set<std::string>{"out.dic", mine, ".out.dic.x-1.tmp", ".other.dic.1-0.tmp"}));
}

TEST(OutputFileTest, AnUnwritablePlaceFailsAtOnceNamingThePath) {
  Scratch scratch;
  std::ofstream(scratch.path("file.txt")) << "x";
  // A missing parent directory, a directory itself, and a path under a regular file.
  for (const std::string& path : {scratch.path("missing/out.dic"), scratch.dir.string(), scratch.path("file.txt/out.dic")}) {
    auto file = OutputFile::create(path);
    ASSERT_FALSE(file) << path;
    EXPECT_EQ(file.error().kind(), ErrorKind::Io);
    EXPECT_TRUE(file.error().display().starts_with(path + ": ")) << file.error().display();
  }
  // Failed creates leave nothing behind in the directory.
  EXPECT_EQ(scratch.names(), std::set<std::string>{"file.txt"});
}

}  // namespace
}  // namespace varezuzad::build
