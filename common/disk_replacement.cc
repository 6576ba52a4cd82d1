#include "common/disk_replacement.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string_view>
#include <utility>

#include "common/env.h"
#include "common/host_path.h"
#include "common/shared_directory.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#if defined(_WIN32)
using FileStatus = struct _stat64;
constexpr int kOpenWrite = _O_WRONLY | _O_BINARY;
constexpr int kCreateNew = _O_WRONLY | _O_BINARY | _O_CREAT | _O_EXCL;
int openFile(const std::string& path, int flags) { return _open(path.c_str(), flags, _S_IREAD | _S_IWRITE); }
bool statusOf(int fd, FileStatus& status) { return _fstat64(fd, &status) == 0; }
bool isRegular(const FileStatus& status) { return (status.st_mode & _S_IFREG) != 0; }
bool closeFile(int fd) { return _close(fd) == 0; }
void removeFile(const std::string& path) { _unlink(path.c_str()); }
bool emptyFile(int fd) { return _chsize_s(fd, 0) == 0; }
// Makes the bytes stored, so that the rename puts a whole file in place.
bool syncFile(int fd) { return _commit(fd) == 0; }
long processId() { return _getpid(); }
int writeSome(int fd, const char* bytes, std::size_t size) {
  return _write(fd, bytes, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
}
bool putInPlace(const std::string& from, const std::string& to) {
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}
void takeOwnerAndMode(int, const FileStatus&) {}  // a new file inherits the directory's rights
#else
using FileStatus = struct stat;
constexpr int kOpenWrite = O_WRONLY | O_CLOEXEC | O_NOCTTY;
// A link planted under the new file's name is never followed.
constexpr int kCreateNew = O_WRONLY | O_CLOEXEC | O_NOCTTY | O_CREAT | O_EXCL | O_NOFOLLOW;
int openFile(const std::string& path, int flags) { return ::open(path.c_str(), flags, 0666); }
bool statusOf(int fd, FileStatus& status) { return fstat(fd, &status) == 0; }
bool isRegular(const FileStatus& status) { return S_ISREG(status.st_mode); }
bool closeFile(int fd) { return ::close(fd) == 0; }
void removeFile(const std::string& path) { ::unlink(path.c_str()); }
bool emptyFile(int fd) { return ftruncate(fd, 0) == 0; }
bool syncFile(int fd) { return fsync(fd) == 0; }
long processId() { return static_cast<long>(getpid()); }
ssize_t writeSome(int fd, const char* bytes, std::size_t size) { return ::write(fd, bytes, size); }
bool putInPlace(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }
// The owner first: a change of owner may clear the mode's set-id bits.  What
// the process may not give is left as it is.
void takeOwnerAndMode(int fd, const FileStatus& old) {
  if (fchown(fd, old.st_uid, old.st_gid) != 0) {
    // Not the owner's to give: the file stays the running user's.
  }
  fchmod(fd, old.st_mode & 07777);
}
#endif

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const auto written = writeSome(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// The file path names once links are followed, a link to no file included:
// the path itself when it is no link.  nullopt for a loop of links, a link
// that cannot be read, or one another user planted in a shared directory.
std::optional<std::string> followLinks(std::string path) {
#if !defined(_WIN32)
  // As many links as the kernel follows in one lookup.
  for (int links = 0; links < 40; ++links) {
    struct stat status;
    if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
    if (plantedInSharedDirectory(path)) return std::nullopt;
    std::string target(static_cast<std::size_t>(status.st_size) + 1, '\0');
    const ssize_t length = readlink(path.c_str(), target.data(), target.size());
    if (length < 0 || static_cast<std::size_t>(length) >= target.size()) return std::nullopt;
    target.resize(static_cast<std::size_t>(length));
    path = target.front() == '/' ? target : directoryOf(path) + "/" + target;
  }
  return std::nullopt;
#else
  return path;
#endif
}

// A new file beside target, made for this run alone; -1 when none can be.
int createBeside(const std::string& target, std::string& made) {
  const std::string stem = directoryOf(target) + "/." + nameOf(target) + "." + std::to_string(processId()) + "-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    made = stem + std::to_string(attempt);
    const int fd = openFile(made, kCreateNew);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// The new bytes are written to the file beside, which is then put in the
// target's place; uncommitted, the file beside goes.
class BesideReplacement : public ReplacementFile {
 public:
  BesideReplacement(int fd, std::string beside, std::string target)
      : fd_(fd), beside_(std::move(beside)), target_(std::move(target)) {}
  ~BesideReplacement() override {
    if (fd_ >= 0) closeFile(fd_);
    if (!committed_) removeFile(beside_);
  }

  bool commit(std::string_view bytes) override {
    const bool written = writeAll(fd_, bytes) && syncFile(fd_);
    const bool closed = closeFile(fd_);
    fd_ = -1;
    committed_ = written && closed && putInPlace(beside_, target_);
    return committed_;
  }

 private:
  int fd_;  // -1 once closed
  const std::string beside_;
  const std::string target_;
  bool committed_ = false;
};

// The target itself, emptied and written by commit().  Only a target that
// is no regular file, or a regular file in a directory where nothing can be
// made, is written so; only in the second case can a failure leave the file
// cut short.
class InPlaceReplacement : public ReplacementFile {
 public:
  InPlaceReplacement(int fd, bool regular) : fd_(fd), regular_(regular) {}
  ~InPlaceReplacement() override {
    if (fd_ >= 0) closeFile(fd_);
  }

  // A device or a pipe has no bytes to drop.
  bool commit(std::string_view bytes) override {
    const bool written = (!regular_ || emptyFile(fd_)) && writeAll(fd_, bytes);
    const bool closed = closeFile(fd_);
    fd_ = -1;
    return written && closed;
  }

 private:
  int fd_;  // -1 once closed
  const bool regular_;
};

}  // namespace

std::unique_ptr<ReplacementFile> openDiskReplacement(const std::string& path) {
  const std::optional<std::string> target = followLinks(path);
  if (!target) return nullptr;
  // The target is opened first, so that one that cannot be written fails
  // here, before anything is made beside it; one another user planted is
  // not opened at all.
  if (plantedInSharedDirectory(*target)) return nullptr;
  const int fd = openFile(*target, kOpenWrite);
  if (fd < 0 && errno != ENOENT) return nullptr;
  FileStatus old{};
  if (fd >= 0 && !statusOf(fd, old)) {
    closeFile(fd);
    return nullptr;
  }
  if (fd >= 0 && !isRegular(old)) return std::make_unique<InPlaceReplacement>(fd, false);
  std::string beside;
  const int besideFd = createBeside(*target, beside);
  if (besideFd < 0) return fd >= 0 ? std::make_unique<InPlaceReplacement>(fd, true) : nullptr;
  if (fd >= 0) {
    takeOwnerAndMode(besideFd, old);
    closeFile(fd);
  }
  return std::make_unique<BesideReplacement>(besideFd, beside, *target);
}
