#include "common/env.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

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

// A file created for writing, or opened to be replaced; `created` names it
// when opening it created it.
class DiskWritableFile : public ReplaceableFile {
 public:
  explicit DiskWritableFile(std::FILE* file, std::string created = {}) : file_(file), created_(std::move(created)) {}
  ~DiskWritableFile() override {
    if (file_ != nullptr) std::fclose(file_);
  }

  bool append(std::string_view bytes) override {
    return std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size();
  }

  // Some C runtimes (the one the Windows build links among them) report a
  // failed final flush nowhere but in the stream: fclose still returns 0.
  // So the flush is explicit and the error state is asked as well.
  bool flush() override { return std::fflush(file_) == 0 && std::ferror(file_) == 0; }

  bool close() override {
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    return closed;
  }

  // Only a regular file has bytes to drop; a device or a pipe written
  // through a link is written as it is.
  bool empty() override {
#if defined(_WIN32)
    const int fd = _fileno(file_);
    struct _stat64 status;
    if (_fstat64(fd, &status) == 0 && (status.st_mode & _S_IFREG) == 0) return true;
    return _chsize(fd, 0) == 0;
#else
    const int fd = fileno(file_);
    struct stat status;
    if (fstat(fd, &status) == 0 && !S_ISREG(status.st_mode)) return true;
    return ftruncate(fd, 0) == 0;
#endif
  }

  void keepOld() override {
    close();
    if (!created_.empty()) std::remove(created_.c_str());
  }

 private:
  std::FILE* file_;  // nullptr once closed
  const std::string created_;
};

// Opens path for writing without emptying it; sets created when the file had
// to be made.  -1 when it cannot be opened.
int openKeepingBytes(const std::string& path, bool& created) {
#if defined(_WIN32)
  constexpr int kWrite = _O_WRONLY | _O_BINARY;
  const auto openFile = [&path](int flags) { return _open(path.c_str(), flags, _S_IREAD | _S_IWRITE); };
  constexpr int kCreate = _O_CREAT, kExclusive = _O_EXCL;
#else
  constexpr int kWrite = O_WRONLY | O_CLOEXEC;
  const auto openFile = [&path](int flags) { return ::open(path.c_str(), flags, 0666); };
  constexpr int kCreate = O_CREAT, kExclusive = O_EXCL;
#endif
  created = false;
  int fd = openFile(kWrite);
  if (fd >= 0 || errno != ENOENT) return fd;
  fd = openFile(kWrite | kCreate | kExclusive);
  if (fd >= 0) {
    created = true;
    return fd;
  }
  // A link to no file: its target is made, as a plain write through it would.
  return errno == EEXIST ? openFile(kWrite | kCreate) : -1;
}

}  // namespace

std::unique_ptr<ReadableFile> DiskEnv::openForRead(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return nullptr;
  return std::make_unique<DiskReadableFile>(file);
}

std::unique_ptr<WritableFile> DiskEnv::createForWrite(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return nullptr;
  return std::make_unique<DiskWritableFile>(file);
}

std::unique_ptr<ReplaceableFile> DiskEnv::openToReplace(const std::string& path) {
  bool created = false;
  const int fd = openKeepingBytes(path, created);
  if (fd < 0) return nullptr;
#if defined(_WIN32)
  std::FILE* file = _fdopen(fd, "wb");
#else
  std::FILE* file = fdopen(fd, "wb");
#endif
  if (file == nullptr) {
#if defined(_WIN32)
    _close(fd);
#else
    ::close(fd);
#endif
    if (created) std::remove(path.c_str());
    return nullptr;
  }
  return std::make_unique<DiskWritableFile>(file, created ? path : std::string());
}

bool DiskEnv::entryExists(const std::string& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

std::optional<std::vector<std::string>> DiskEnv::listDirectory(const std::string& path) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  if (ec) return std::nullopt;
  return names;
}

std::optional<std::string> DiskEnv::currentDirectory() {
  std::error_code ec;
  fs::path current = fs::current_path(ec);
  if (ec) return std::nullopt;
  return current.string();
}

bool finishFile(WritableFile& file, std::string_view bytes) {
  const bool stored = file.append(bytes) && file.flush();
  return file.close() && stored;
}
