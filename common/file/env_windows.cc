// The disk Env of a Windows host.  Paths are used as they stand: the
// drive of a path rooted at "\" is the current one, and the file system
// itself compares names without regard to letter case.  Symbolic links and
// junctions (reparse points) are followed by the host: no directory here is
// shared by the rules of trust.h (sticky and writable by every user), and
// outside such a directory the rule trusts every entry.
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "common/file/beside_name.h"
#include "common/file/env.h"
#include "common/process/memory_reserve.h"
#include "common/process/pending_files.h"
#include "common/text/ascii_case.h"

namespace {

// As many names beside as one run tries in one directory.
constexpr int kBesideTries = 100;

std::string reasonOf(int error) {
  if (error == ENOMEM) throwOutOfMemory();
  return std::strerror(error);
}

std::string lastErrorText() {
  char text[256] = {};
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                      GetLastError(), 0, text, sizeof text, nullptr);
  std::string reason(text, length);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.')) reason.pop_back();
  return reason;
}

class DiskReadableFile : public ReadableFile {
 public:
  explicit DiskReadableFile(std::FILE* file) : file_(file) {
    // The readers do their own buffering, in blocks as large as theirs.
    std::setvbuf(file_, nullptr, _IONBF, 0);
  }
  ~DiskReadableFile() override { std::fclose(file_); }

  std::optional<std::size_t> read(char* buffer, std::size_t size) override {
    const std::size_t got = std::fread(buffer, 1, size, file_);
    if (got < size && std::ferror(file_)) return std::nullopt;
    return got;
  }

  bool rewind() override {
    if (std::fseek(file_, 0, SEEK_SET) != 0) return false;
    std::clearerr(file_);
    return true;
  }

 private:
  std::FILE* const file_;
};

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const int written = _write(fd, bytes.data(), static_cast<unsigned>(std::min<std::size_t>(bytes.size(), 1u << 30)));
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// The directory part of a path, with its separator ("" for a bare name).
std::string directoryPart(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\:");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Written to a new file beside the target, then moved over it.
class BesideReplacement : public ReplacementFile {
 public:
  BesideReplacement(int fd, std::string beside, std::string target)
      : fd_(fd), beside_(std::move(beside)), target_(std::move(target)), pending_(markPending(-1, beside_)) {}
  ~BesideReplacement() override {
    if (fd_ >= 0) _close(fd_);
    if (!committed_) _unlink(beside_.c_str());
    clearPending(pending_);
  }

  bool append(std::string_view bytes) override {
    if (failure_.empty() && !writeAll(fd_, bytes)) failure_ = reasonOf(errno);
    return failure_.empty();
  }

  bool commit(std::string_view bytes) override {
    if (!failure_.empty()) return false;
    const bool written = writeAll(fd_, bytes) && _commit(fd_) == 0;
    if (!written) failure_ = reasonOf(errno);
    const bool closed = _close(fd_) == 0;
    fd_ = -1;
    if (written && !closed) failure_ = reasonOf(errno);
    if (!written || !closed) return false;
    committed_ = MoveFileExA(beside_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (!committed_) failure_ = lastErrorText();
    return committed_;
  }
  std::string failure() const override { return failure_; }
  bool replaced() const override { return committed_; }

 private:
  int fd_;  // -1 once closed
  const std::string beside_;
  const std::string target_;
  PendingFile* const pending_;
  bool committed_ = false;
  std::string failure_;
};

// A device (NUL, CON) is written as it stands.
class InPlaceReplacement : public ReplacementFile {
 public:
  explicit InPlaceReplacement(int fd) : fd_(fd) {}
  ~InPlaceReplacement() override {
    if (fd_ >= 0) _close(fd_);
  }

  bool append(std::string_view bytes) override {
    if (failure_.empty() && !writeAll(fd_, bytes)) failure_ = reasonOf(errno);
    return failure_.empty();
  }

  bool commit(std::string_view bytes) override {
    if (!failure_.empty()) return false;
    const bool written = writeAll(fd_, bytes);
    if (!written) failure_ = reasonOf(errno);
    const bool closed = _close(fd_) == 0;
    fd_ = -1;
    if (written && !closed) failure_ = reasonOf(errno);
    written_ = written && closed;
    return written_;
  }
  std::string failure() const override { return failure_; }
  bool replaced() const override { return written_; }

 private:
  int fd_;
  bool written_ = false;
  std::string failure_;
};

// The one byte locked to hold a file for one run: far past any content, so
// that the lock, which Windows enforces, keeps no reader from the bytes.
constexpr DWORD kLockHigh = 0x7FFFFFFF;
constexpr DWORD kLockLow = 0xFFFFFFFE;

class WindowsAppendFile : public AppendFile {
 public:
  WindowsAppendFile(HANDLE file, std::uint64_t size, bool made) : file_(file), size_(size), made_(made) {}
  // A file made by this run and never added to is deleted as it closes,
  // under the lock still held, and only while it is empty: no other run
  // has added to it.
  ~WindowsAppendFile() override {
    LARGE_INTEGER now;
    if (made_ && !appended_ && GetFileSizeEx(file_, &now) && now.QuadPart == 0) {
      FILE_DISPOSITION_INFO disposition{TRUE};
      SetFileInformationByHandle(file_, FileDispositionInfo, &disposition, sizeof disposition);
    }
    CloseHandle(file_);
  }

  std::optional<std::size_t> readAt(std::uint64_t offset, char* buffer, std::size_t size) override {
    std::size_t got = 0;
    while (got < size) {
      OVERLAPPED at = atOffset(offset + got);
      DWORD n = 0;
      const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size - got, 1u << 30));
      if (!ReadFile(file_, buffer + got, want, &n, &at)) {
        if (GetLastError() == ERROR_HANDLE_EOF) break;
        return std::nullopt;
      }
      if (n == 0) break;
      got += n;
    }
    return got;
  }
  std::uint64_t size() const override { return size_; }

  bool append(std::uint64_t keep, std::string_view bytes) override {
    keep = std::min(keep, size_);
    if (!cutTo(keep) || !writeAt(keep, bytes) || !FlushFileBuffers(file_)) {
      failure_ = lastErrorText();
      cutTo(keep);
      return false;
    }
    appended_ = true;
    return true;
  }
  std::string failure() const override { return failure_; }

 private:
  static OVERLAPPED atOffset(std::uint64_t offset) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return at;
  }
  bool cutTo(std::uint64_t length) {
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(length);
    return SetFilePointerEx(file_, at, nullptr, FILE_BEGIN) && SetEndOfFile(file_);
  }
  bool writeAt(std::uint64_t offset, std::string_view bytes) {
    while (!bytes.empty()) {
      OVERLAPPED at = atOffset(offset);
      DWORD n = 0;
      const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
      if (!WriteFile(file_, bytes.data(), want, &n, &at) || n == 0) return false;
      bytes.remove_prefix(n);
      offset += n;
    }
    return true;
  }

  HANDLE file_;
  const std::uint64_t size_;
  const bool made_;
  bool appended_ = false;
  std::string failure_;
};

class WindowsEnv : public Env {
 public:
  Opened<ReadableFile> openForRead(const std::string& path) override {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return {nullptr, reasonOf(errno)};
    return {std::make_unique<DiskReadableFile>(file), {}};
  }

  Opened<ReplacementFile> openToReplace(const std::string& path) override {
    // The target is opened first, so that one that cannot be written fails
    // before anything is made beside it.
    const int fd = _open(path.c_str(), _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0 && errno != ENOENT) return {nullptr, reasonOf(errno)};
    struct _stat64 old {};
    if (fd >= 0 && _fstat64(fd, &old) != 0) {
      const std::string reason = reasonOf(errno);
      _close(fd);
      return {nullptr, reason};
    }
    if (fd >= 0 && (old.st_mode & _S_IFREG) == 0) return {std::make_unique<InPlaceReplacement>(fd), {}};
    if (fd >= 0) _close(fd);
    removeLeftOnce(directoryPart(path));
    for (int attempt = 0; attempt < kBesideTries; ++attempt) {
      std::string beside = directoryPart(path) + besideName(_getpid(), attempt);
      const PendingMarking marking;  // until the replacement has marked it pending
      // Shared with no other open but a removal, so that the handler of
      // Ctrl+C can remove it while the run holds it, and a sweep can tell
      // it is held.
      const HANDLE made = CreateFileA(beside.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
      if (made == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_FILE_EXISTS) continue;
        return {nullptr, lastErrorText()};
      }
      const int madeFd = _open_osfhandle(reinterpret_cast<intptr_t>(made), _O_WRONLY | _O_BINARY);
      if (madeFd < 0) {
        FILE_DISPOSITION_INFO disposition{TRUE};
        SetFileInformationByHandle(made, FileDispositionInfo, &disposition, sizeof disposition);
        CloseHandle(made);
        return {nullptr, reasonOf(errno)};
      }
      return {std::make_unique<BesideReplacement>(madeFd, std::move(beside), path), {}};
    }
    return {nullptr, reasonOf(EEXIST)};
  }

  Opened<AppendFile> openToAppend(const std::string& path) override {
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {nullptr, lastErrorText()};
    const bool made = GetLastError() != ERROR_ALREADY_EXISTS;
    const auto fail = [file](std::string reason, int error = 0) {
      CloseHandle(file);
      return Opened<AppendFile>{nullptr, std::move(reason), error};
    };
    if (GetFileType(file) != FILE_TYPE_DISK) return fail("not a regular file");
    // Waits for the lock five seconds at most.
    for (int wait = 0;; ++wait) {
      OVERLAPPED at{};
      at.Offset = kLockLow;
      at.OffsetHigh = kLockHigh;
      if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) break;
      if (GetLastError() != ERROR_LOCK_VIOLATION) return fail(lastErrorText());
      if (wait == 1000) return fail("another VeltoLA run is adding to it", EWOULDBLOCK);
      Sleep(5);
    }
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size)) return fail(lastErrorText());
    // Made here but added to by another run before this one had the lock:
    // another run's history, never to be removed by this one.
    const bool stillOwn = made && size.QuadPart == 0;
    return {std::make_unique<WindowsAppendFile>(file, static_cast<std::uint64_t>(size.QuadPart), stillOwn), {}};
  }

  EntryStatus entryStatus(const std::string& path, bool) override {
    struct _stat64 status;
    EntryStatus entry;
    if (_stat64(path.c_str(), &status) != 0) {
      entry.lookup = errno == ENOENT || errno == ENOTDIR ? Lookup::absent : Lookup::failed;
      return entry;
    }
    entry.lookup = Lookup::found;
    entry.type = (status.st_mode & _S_IFDIR) != 0 ? EntryType::directory
                 : (status.st_mode & _S_IFREG) != 0 ? EntryType::regular
                                                    : EntryType::other;
    return entry;
  }

  // Names are looked up by the file system itself, which ignores case.
  NameLookup findIgnoringCase(const std::string& directory, std::string_view name) override {
    const std::string path = directory + "\\" + std::string(name);
    const EntryStatus status = entryStatus(path, true);
    return {status.lookup, status.lookup == Lookup::found ? std::string(name) : std::string()};
  }

  unsigned user() override { return 0; }
  std::time_t now() override { return std::time(nullptr); }

  std::optional<std::string> hostDrivePath(std::string_view drivePath) override { return std::string(drivePath); }
  std::optional<std::string> hostLocalFile(std::string_view name) override { return std::string(name); }
  // The first component of the path that the current drive lacks: "no NAME
  // in DIR", as on a POSIX host.
  std::string missingOnDrive(std::string_view drivePath) override {
    std::string path;
    for (std::size_t start = 0; start < drivePath.size();) {
      const std::size_t cut = std::min(drivePath.find('\\', start), drivePath.size());
      const std::string_view part = drivePath.substr(start, cut - start);
      start = cut + 1;
      if (part.empty()) continue;
      const std::string parent = path.empty() ? std::string("\\") : path;
      path += "\\";
      path += part;
      const EntryStatus status = entryStatus(path, true);
      if (status.lookup == Lookup::absent) return "no " + std::string(part) + " in " + fullPath(parent);
      if (status.lookup != Lookup::found) return {};
    }
    return {};
  }

  std::string shownPath(const std::string& path) override { return fullPath(path); }

  // Two names of one file: their full paths equal in any letter case.
  bool sameFile(const std::string& a, const std::string& b, bool) override {
    return sameIgnoringCase(fullPath(a), fullPath(b));
  }

 private:
  // Removes the files beside in directory that no live run holds: one that
  // opens for reading is held by none (a run's own shares no reading).
  // Each directory is swept once a run.
  void removeLeftOnce(const std::string& directory) {
    const std::string folder = fullPath(directory.empty() ? "." : directory);
    if (std::any_of(swept_.begin(), swept_.end(), [&](const std::string& f) { return sameIgnoringCase(f, folder); }))
      return;
    swept_.push_back(folder);
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA((directory + ".velto-*.tmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
      if (besideProcess(found.cFileName) <= 0) continue;
      const std::string name = directory + found.cFileName;
      const HANDLE left = CreateFileA(name.c_str(), GENERIC_READ | DELETE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
      if (left == INVALID_HANDLE_VALUE) continue;  // held by a live run, or not ours to remove
      FILE_DISPOSITION_INFO disposition{TRUE};
      SetFileInformationByHandle(left, FileDispositionInfo, &disposition, sizeof disposition);
      CloseHandle(left);
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }

  std::vector<std::string> swept_;

  static std::string fullPath(const std::string& path) {
    char full[MAX_PATH * 4];
    const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    if (length == 0 || length >= sizeof full) return path;
    std::string result(full, length);
    std::replace(result.begin(), result.end(), '/', '\\');
    return result;
  }
};

}  // namespace

std::unique_ptr<Env> makeDiskEnv() { return std::make_unique<WindowsEnv>(); }
