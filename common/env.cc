/*
 * Reaches the host's files through C streams and directory calls. Each open for reading or writing
 * hands back an object that owns its stream and closes it at the latest when destroyed, while
 * replacement is left to openDiskReplacement. Failures come back as values the caller must check,
 * but an fopen or opendir that fails with ENOMEM goes to throwOutOfMemory. Lookups sort failures
 * by errno, so it is read before another call can change it.
 */
#include "common/env.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "common/ascii_case.h"
#include "common/disk_replacement.h"
#include "common/process_start.h"
#include "common/shared_directory.h"

#include <sys/stat.h>
#if !defined(_WIN32)
#include <dirent.h>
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
    // A short count alone means the end of the file; only the stream's error mark tells a failed
    // read apart, and the bytes it did get are then not reported.
    if (got < size && std::ferror(file_)) return std::nullopt;
    return got;
  }

  bool rewind() override {
    if (std::fseek(file_, 0, SEEK_SET) != 0) return false;
    // fseek drops the end-of-file mark but not the error mark, which would turn the next short
    // read into an error.
    std::clearerr(file_);
    return true;
  }

 private:
  std::FILE* const file_;
};

// A file created for writing.
class DiskWritableFile : public WritableFile {
 public:
  explicit DiskWritableFile(std::FILE* file) : file_(file) {}
  ~DiskWritableFile() override {
    if (file_ != nullptr) std::fclose(file_);
  }

  bool append(std::string_view bytes) override {
    // True may mean only that the stream's buffer took the bytes; a full disk can still show at
    // flush() or close().
    return std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size();
  }

  // Some C runtimes (the one the Windows build links among them) report a
  // failed final flush nowhere but in the stream: fclose still returns 0.
  // So the flush is explicit and the error state is asked as well.
  bool flush() override { return std::fflush(file_) == 0 && std::ferror(file_) == 0; }

  bool close() override {
    if (file_ == nullptr) return false;
    const bool closed = std::fclose(file_) == 0;
    // Cleared even when fclose fails, since the stream is gone either way and the destructor must
    // not close it again.
    file_ = nullptr;
    return closed;
  }

 private:
  std::FILE* file_;  // nullptr once closed
};

}  // namespace

std::unique_ptr<ReadableFile> DiskEnv::openForRead(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr && errno == ENOMEM) throwOutOfMemory();
  if (file == nullptr) return nullptr;
  return std::make_unique<DiskReadableFile>(file);
}

std::unique_ptr<WritableFile> DiskEnv::createForWrite(const std::string& path) {
  // Asked before the open, because "wb" empties an existing file at once.
  if (plantedInSharedDirectory(path)) return nullptr;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr && errno == ENOMEM) throwOutOfMemory();
  if (file == nullptr) return nullptr;
  return std::make_unique<DiskWritableFile>(file);
}

std::unique_ptr<ReplacementFile> DiskEnv::openToReplace(const std::string& path) {
  return openDiskReplacement(path);
}

EntryStatus DiskEnv::entryStatus(const std::string& path, bool followLinks) {
  EntryStatus found;
#if defined(_WIN32)
  (void)followLinks;
  struct _stat64 status;
  if (_stat64(path.c_str(), &status) != 0) {
    found.lookup = errno == ENOENT || errno == ENOTDIR ? Lookup::absent : Lookup::failed;
    return found;
  }
#else
  struct stat status;
  if ((followLinks ? stat(path.c_str(), &status) : lstat(path.c_str(), &status)) != 0) {
    // ENOTDIR counts as absent: a component on the way is no directory, so nothing can lie below
    // it. With followLinks, a link to no file is absent too.
    found.lookup = errno == ENOENT || errno == ENOTDIR ? Lookup::absent : Lookup::failed;
    return found;
  }
  // Both bits are needed: a directory of mode 1777 is shared, one of 0777 or 1755 is not.
  found.shared = S_ISDIR(status.st_mode) && (status.st_mode & S_ISVTX) != 0 && (status.st_mode & S_IWOTH) != 0;
  found.owner = status.st_uid;
#endif
  found.lookup = Lookup::found;
  found.device = static_cast<std::uint64_t>(status.st_dev);
  found.inode = static_cast<std::uint64_t>(status.st_ino);
  return found;
}

namespace {

// Takes candidate as best when it matches name in any letter case and comes
// before the best so far in byte order.
void considerName(std::string_view candidate, std::string_view name, NameLookup& best) {
  // For "line1.log", an entry "LINE1.LOG" wins over "line1.log", as "L" (0x4C) sorts before "l"
  // (0x6C), whichever is read first.
  if (!sameIgnoringCase(candidate, name) || (best.lookup == Lookup::found && candidate >= best.name)) return;
  best.lookup = Lookup::found;
  best.name = candidate;
}

}  // namespace

// Reads the directory entry by entry, allocating nothing but a better name.
NameLookup DiskEnv::findIgnoringCase(const std::string& directory, std::string_view name) {
  NameLookup best;
#if !defined(_WIN32)
  DIR* const stream = opendir(directory.c_str());
  if (stream == nullptr && errno == ENOMEM) throwOutOfMemory();
  if (stream == nullptr) return {errno == ENOENT || errno == ENOTDIR ? Lookup::absent : Lookup::failed, {}};
  for (;;) {
    // readdir returns null both at the end and on an error, and sets errno only for the error.
    errno = 0;
    const dirent* const entry = readdir(stream);
    if (entry == nullptr) break;
    considerName(entry->d_name, name, best);
  }
  // Taken before closedir, which may change errno.
  const bool failed = errno != 0;
  closedir(stream);
  if (failed) return {Lookup::failed, {}};
  return best;
#else
  std::error_code ec;
  fs::directory_iterator it(directory, ec);
  for (const fs::directory_iterator end; !ec && it != end; it.increment(ec))
    considerName(it->path().filename().string(), name, best);
  if (ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory) return {};
  if (ec) return {Lookup::failed, {}};
  return best;
#endif
}

unsigned DiskEnv::user() {
#if defined(_WIN32)
  return 0;
#else
  return static_cast<unsigned>(geteuid());
#endif
}

bool finishFile(WritableFile& file, std::string_view bytes) {
  const bool stored = file.append(bytes) && file.flush();
  // close() stands first so that it runs even when nothing was stored.
  return file.close() && stored;
}
