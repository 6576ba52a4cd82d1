// The one seam through which both programs touch files: every lookup, open,
// read, write, flush and close goes through an Env.  DiskEnv is the host's
// file system; MemoryEnv (memory_env.h) holds a file tree in memory for tests
// and fuzz targets, and can make any of its operations fail.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A file open for reading, owned by whoever opened it; closed when destroyed.
class ReadableFile {
 public:
  virtual ~ReadableFile() = default;

  // Reads up to `size` bytes into buffer.  Fewer than `size` come back only
  // at the end of the file; nullopt on a read error.
  virtual std::optional<std::size_t> read(char* buffer, std::size_t size) = 0;

  // Back to the first byte; false when the file cannot go back.
  virtual bool rewind() = 0;
};

// A file open for writing, owned by whoever created it.  Its bytes count as
// stored only when every append, a flush and the close have succeeded.
class WritableFile {
 public:
  virtual ~WritableFile() = default;

  virtual bool append(std::string_view bytes) = 0;
  // Hands everything appended so far on to the operating system.
  virtual bool flush() = 0;
  // Closes the file; call once, last.  A file destroyed unclosed is closed
  // then, and a failure of that close is not reported.
  virtual bool close() = 0;
};

// A file open for writing that keeps its old bytes until it is emptied: its
// writer can first make what is to replace them, and leave the old file as
// it was when that fails.
class ReplaceableFile : public WritableFile {
 public:
  // Drops the old bytes; the next append writes the file's first byte.
  virtual bool empty() = 0;
  // Instead of close(): closes the file with its old bytes, and removes it
  // when opening it created it.  What fails of that goes unreported.
  virtual void keepOld() = 0;
};

// Paths are host paths as the host writes them ("/" between components on
// POSIX systems); a relative path is taken from the current directory.
class Env {
 public:
  virtual ~Env() = default;

  // nullptr when the file cannot be opened.
  virtual std::unique_ptr<ReadableFile> openForRead(const std::string& path) = 0;
  // A new, empty file, or an existing one emptied; nullptr when it cannot be.
  virtual std::unique_ptr<WritableFile> createForWrite(const std::string& path) = 0;
  // The file of that name open for writing, its bytes kept, or created empty
  // where there is none (through a link, as createForWrite writes through
  // it); nullptr when it cannot be.
  virtual std::unique_ptr<ReplaceableFile> openToReplace(const std::string& path) = 0;

  // Whether an entry of that name exists (a link counts, whatever it points
  // to); false also when that cannot be told.
  virtual bool entryExists(const std::string& path) = 0;
  // The names of the entries of a directory; nullopt when it cannot be read.
  virtual std::optional<std::vector<std::string>> listDirectory(const std::string& path) = 0;
  // The current directory as an absolute path; nullopt when it is unknown.
  virtual std::optional<std::string> currentDirectory() = 0;
};

// The host's own file system, through the C library's streams.
class DiskEnv : public Env {
 public:
  std::unique_ptr<ReadableFile> openForRead(const std::string& path) override;
  std::unique_ptr<WritableFile> createForWrite(const std::string& path) override;
  std::unique_ptr<ReplaceableFile> openToReplace(const std::string& path) override;
  bool entryExists(const std::string& path) override;
  std::optional<std::vector<std::string>> listDirectory(const std::string& path) override;
  std::optional<std::string> currentDirectory() override;
};

// Appends bytes, flushes and closes: true only when all three succeeded.
bool finishFile(WritableFile& file, std::string_view bytes);
