#include "common/env.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "common/disk_replacement.h"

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

// A file created for writing.
class DiskWritableFile : public WritableFile {
 public:
  explicit DiskWritableFile(std::FILE* file) : file_(file) {}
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
    if (file_ == nullptr) return false;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    return closed;
  }

 private:
  std::FILE* file_;  // nullptr once closed
};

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

std::unique_ptr<ReplacementFile> DiskEnv::openToReplace(const std::string& path) {
  return openDiskReplacement(path);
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
