/*
 * Writes a file that replaces its target only when committed. create follows links to the target
 * and writes special files in place; otherwise it opens an unnamed O_TMPFILE in the target's
 * directory, or a named temporary where that fails. commit restores a replaced file's mode, syncs,
 * names an unnamed file and renames it over the target. discard, which the destructor runs, closes
 * the descriptor and unlinks any named temporary. The calls go create, any writes, then one
 * commit.
 */
#include "dic/build/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <utility>

namespace varezuzad::build {
namespace {

// Numbers this process's temporaries, so two made in one process get distinct names.
std::atomic<unsigned> temporary_counter{0};

// The process id in a temporary name ".NAME.PID-N.tmp" of `base_name`, or 0 when `entry` is
// not one.
pid_t owner_of_temporary(std::string_view entry, std::string_view base_name) {
  const std::string prefix = "." + std::string(base_name) + ".";
  if (!entry.starts_with(prefix) || !entry.ends_with(".tmp")) return 0;
  // The text between the prefix and ".tmp": for base "lex.dic", entry ".lex.dic.4242-3.tmp" gives
  // "4242-3" and owner 4242.
  std::string_view middle = entry.substr(prefix.size(), entry.size() - prefix.size() - 4);
  const size_t dash = middle.find('-');
  // Needs digits on both sides of the first dash; any other byte, a second dash included, then
  // fails the digit check below.
  if (dash == std::string_view::npos || dash == 0 || dash + 1 == middle.size()) return 0;
  long long pid = 0;
  for (size_t i = 0; i < middle.size(); ++i) {
    if (i == dash) continue;
    if (middle[i] < '0' || middle[i] > '9') return 0;
    if (i < dash) pid = pid * 10 + (middle[i] - '0');
    // Checked after each digit, so a value beyond what pid_t holds is refused before it can grow
    // further.
    if (pid > 0x7fffffff) return 0;
  }
  return static_cast<pid_t>(pid);
}

// Removes the temporaries of `base_name` that processes which no longer run left behind.
void remove_stale_temporaries(const std::string& directory, const std::string& base_name) {
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    const pid_t owner = owner_of_temporary(entry->d_name, base_name);
    // Skips names that are not temporaries, and this process's own.
    if (owner <= 0 || owner == ::getpid()) continue;
    // Signal 0 only probes: success, or an error other than ESRCH such as EPERM, means the owner
    // still runs and its file stays.
    if (::kill(owner, 0) == 0 || errno != ESRCH) continue;
    ::unlinkat(::dirfd(dir), entry->d_name, 0);
  }
  ::closedir(dir);
}

std::string next_temporary_name(const std::string& directory, const std::string& base_name) {
  return directory + "/." + base_name + "." + std::to_string(::getpid()) + "-" +
         std::to_string(temporary_counter++) + ".tmp";
}

}  // namespace

Result<OutputFile> OutputFile::create(std::string path) {
  OutputFile file;
  file.path_ = path;
  std::error_code ignored;
  // weakly_canonical follows symbolic links, so a link's target is replaced, not the link itself;
  // on error the path is used as given.
  const std::filesystem::path target = std::filesystem::weakly_canonical(std::filesystem::path(path), ignored);
  file.target_ = target.empty() ? path : target.string();
  const std::filesystem::path target_path(file.target_);
  // A bare file name has no parent, so its temporaries go in the current directory.
  file.directory_ = target_path.has_parent_path() ? target_path.parent_path().string() : ".";
  file.base_name_ = target_path.filename().string();

  struct stat info {};
  if (::stat(file.target_.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return fail(Error::io(EISDIR, path));
    // A device or named pipe cannot be renamed over, so it is truncated and written directly, and
    // commit only closes it.
    if (!S_ISREG(info.st_mode)) {
      file.in_place_ = true;
      file.fd_ = ::open(file.target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
      if (file.fd_ < 0) return fail(Error::io(errno, path));
      return file;
    }
    file.replaces_ = true;
    // Keeps the permission bits along with setuid, setgid and sticky, for commit to put on the new
    // file.
    file.mode_ = info.st_mode & 07777;
  } else if (errno != ENOENT) {
    return fail(Error::io(errno, path));
  }

  // Reached only when the file will be renamed into place.
  remove_stale_temporaries(file.directory_, file.base_name_);
  // O_TMPFILE gives a file with no name in the directory, which disappears if the process ends
  // before commit links it.
  file.fd_ = ::open(file.directory_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (file.fd_ >= 0) return file;
  // These errors mean the kernel or file system offers no unnamed files; any other, such as a
  // missing or unwritable directory, fails create.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return fail(Error::io(errno, path));
  // No unnamed files here: the temporary carries its name from the start.
  file.temporary_ = next_temporary_name(file.directory_, file.base_name_);
  // O_EXCL refuses a name that already exists instead of writing into that file.
  file.fd_ = ::open(file.temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (file.fd_ < 0) return fail(Error::io(errno, path));
  return file;
}

// Leaves other.fd_ at -1, so the moved-from object's destructor neither closes the descriptor nor
// unlinks the temporary.
OutputFile::OutputFile(OutputFile&& other) noexcept
    : path_(std::move(other.path_)),
      target_(std::move(other.target_)),
      temporary_(std::move(other.temporary_)),
      directory_(std::move(other.directory_)),
      base_name_(std::move(other.base_name_)),
      fd_(std::exchange(other.fd_, -1)),
      in_place_(other.in_place_),
      replaces_(other.replaces_),
      mode_(other.mode_) {}

OutputFile::~OutputFile() { discard(); }

void OutputFile::discard() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  // An unnamed file goes away with its descriptor; a named temporary must be unlinked.
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

Status OutputFile::write(std::string_view bytes) {
  if (fd_ < 0) return fail(Error::io(EBADF, path_));
  // write may take fewer bytes than offered, so the rest is sent again, and a call interrupted by
  // a signal is repeated.
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return fail(Error::io(errno, path_));
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return {};
}

Status OutputFile::write(std::span<const std::string_view> pieces) {
  for (std::string_view piece : pieces) VZ_RETURN_IF_ERROR(write(piece));
  return {};
}

Status OutputFile::commit() {
  if (fd_ < 0) return fail(Error::io(EBADF, path_));
  // Every failure below this point, except a failed final close, discards, so the target keeps its
  // old contents.
  const auto failed = [this](int error) {
    discard();
    return fail(Error::io(error, path_));
  };
  if (in_place_) {
    const int result = ::close(std::exchange(fd_, -1));
    if (result != 0) return fail(Error::io(errno, path_));
    return {};
  }
  // The temporary was created with 0666 minus the umask, so a replaced file's own mode is put back
  // before the file appears under its name.
  if (replaces_ && ::fchmod(fd_, mode_) != 0) return failed(errno);
  // Syncs before the rename, so the data reaches the disk before the target's name moves to it.
  if (::fsync(fd_) != 0) return failed(errno);
  if (temporary_.empty()) {
    // Name the unnamed file through its descriptor's /proc link.
    temporary_ = next_temporary_name(directory_, base_name_);
    const std::string link = "/proc/self/fd/" + std::to_string(fd_);
    // AT_SYMLINK_FOLLOW makes linkat follow the /proc link to the open file itself and give that
    // file the temporary name.
    if (::linkat(AT_FDCWD, link.c_str(), AT_FDCWD, temporary_.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      const int error = errno;
      // Cleared so discard does not unlink a name that was never created.
      temporary_.clear();
      return failed(error);
    }
  }
  // rename puts the new file at the target in one step, replacing any file there.
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) return failed(errno);
  temporary_.clear();
  if (::close(std::exchange(fd_, -1)) != 0) return fail(Error::io(errno, path_));
  return {};
}

}  // namespace varezuzad::build
