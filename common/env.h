// The one seam through which both programs touch files: every lookup, open,
// read, write, flush and close goes through an Env.  DiskEnv is the host's
// file system; MemoryEnv (memory_env.h) holds a file tree in memory for tests
// and fuzz targets, and can make any of its operations fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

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

// What a lookup found: only "no such entry" is absent; any other failure
// (a name too long, a directory that cannot be searched or read, an I/O
// error) is failed, and must not be taken for absent.
enum class Lookup { found, absent, failed };

struct EntryStatus {
  Lookup lookup = Lookup::absent;
  // A directory that is sticky and that every user may write, like /tmp:
  // what another user made there is not to be trusted.
  bool shared = false;
  unsigned owner = 0;  // the owner's user id
  // Which entry it is: two paths with the same pair name the same one.
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};

struct NameLookup {
  Lookup lookup = Lookup::absent;
  std::string name;  // when found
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

  // The entry of that name: a link as itself, or, with followLinks, what
  // it leads to.  Absent only when there is no such entry; failed whenever
  // that cannot be told.
  virtual EntryStatus entryStatus(const std::string& path, bool followLinks = false) = 0;
  // The first name in byte order, among the entries of the directory, that
  // equals name without regard to ASCII letter case, found as the
  // directory is read: nothing of it is kept but the best name so far.
  // Absent when none does, or there is no such directory.
  virtual NameLookup findIgnoringCase(const std::string& directory, std::string_view name) = 0;
  // The user the program runs as.
  virtual unsigned user() = 0;
};

// The host's own file system, through the C library's streams.
class DiskEnv : public Env {
 public:
  std::unique_ptr<ReadableFile> openForRead(const std::string& path) override;
  std::unique_ptr<WritableFile> createForWrite(const std::string& path) override;
  std::unique_ptr<ReplacementFile> openToReplace(const std::string& path) override;
  EntryStatus entryStatus(const std::string& path, bool followLinks) override;
  NameLookup findIgnoringCase(const std::string& directory, std::string_view name) override;
  unsigned user() override;
};

// Appends bytes, flushes and closes: true only when all three succeeded.
bool finishFile(WritableFile& file, std::string_view bytes);
