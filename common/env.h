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

// A file opened to take the place of another whole.  The new bytes are
// written to a new file beside the one replaced and put in its place by one
// rename, so the old file stands, byte for byte, until commit() succeeds, and
// stays as it was (or absent) whenever it fails.  Destroyed uncommitted, the
// file beside is removed and nothing is left under any name.  Where nothing
// can be made beside it, and for a target that is no regular file (a device,
// a pipe), the target is written in place by commit() instead.
class ReplacementFile {
 public:
  virtual ~ReplacementFile() = default;

  // Writes bytes as the file's whole content and puts it in place; call at
  // most once.  True only when every step succeeded.
  virtual bool commit(std::string_view bytes) = 0;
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
  // A replacement for the file of that name, which stays untouched until the
  // replacement is committed.  A link of that name is followed to its target
  // (a link to no file included), so the link stays a link.  nullptr when the
  // file could not be written: it is no file that can be opened for writing,
  // or, where there is none, none can be made there.
  virtual std::unique_ptr<ReplacementFile> openToReplace(const std::string& path) = 0;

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
  std::unique_ptr<ReplacementFile> openToReplace(const std::string& path) override;
  bool entryExists(const std::string& path) override;
  std::optional<std::vector<std::string>> listDirectory(const std::string& path) override;
  std::optional<std::string> currentDirectory() override;
};

// Appends bytes, flushes and closes: true only when all three succeeded.
bool finishFile(WritableFile& file, std::string_view bytes);
