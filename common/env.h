// The one seam through which both programs touch files: every lookup, open,
// read, write, flush and close goes through an Env.  DiskEnv is the host's
// file system; MemoryEnv (memory_env.h) holds a file tree in memory for tests
// and fuzz targets, and can make any of its operations fail.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A file's bytes seen where the host holds them, instead of copied by reads.
// They may be changed in place; a change stays in the view.  The host can
// take bytes away under a view: when the file shrinks, or a disk fails to
// give them.  From the first byte taken on, the view then reads as zeros,
// and state() tells which of the two happened.
class MappedBytes {
 public:
  enum class State { whole, shrunk, readError };

  virtual ~MappedBytes() = default;

  char* data() const { return data_; }
  std::size_t size() const { return size_; }
  State state() const { return state_.load(std::memory_order_relaxed); }
  // With State::shrunk: the file's size when that was seen.
  std::uint64_t shrunkTo() const { return shrunkTo_.load(std::memory_order_relaxed); }

  // The bytes before `offset` are needed no more: the host may drop them
  // (read again, they are the file's).
  virtual void release(std::size_t offset) = 0;
  // Takes in what the file has gained since it was mapped; data() may move.
  // False when it has gained nothing.
  virtual bool grow() = 0;

 protected:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::atomic<State> state_{State::whole};
  std::atomic<std::uint64_t> shrunkTo_{0};
};

// A file open for reading, owned by whoever opened it; closed when destroyed.
class ReadableFile {
 public:
  virtual ~ReadableFile() = default;

  // The whole file in view, for a reader that has read nothing of it yet;
  // nullptr where it cannot be seen in place (then it is read).  The view
  // must not outlive the file.
  virtual std::unique_ptr<MappedBytes> map() { return nullptr; }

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

// Paths are host paths as the host writes them ("/" between components on
// POSIX systems); a relative path is taken from the current directory.
class Env {
 public:
  virtual ~Env() = default;

  // nullptr when the file cannot be opened.
  virtual std::unique_ptr<ReadableFile> openForRead(const std::string& path) = 0;
  // A new, empty file, or an existing one emptied; nullptr when it cannot be.
  virtual std::unique_ptr<WritableFile> createForWrite(const std::string& path) = 0;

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
  bool entryExists(const std::string& path) override;
  std::optional<std::vector<std::string>> listDirectory(const std::string& path) override;
  std::optional<std::string> currentDirectory() override;
};

// The directory that holds an absolute path ("/" for an entry of the root,
// and for the root itself).
std::string parentDirectory(const std::string& path);

// Appends bytes, flushes and closes: true only when all three succeeded.
bool finishFile(WritableFile& file, std::string_view bytes);

// Writes text to a new file of that name with every LF stored as CR LF.
// False unless every step of it succeeded.
bool writeTextFile(Env& env, const std::string& path, std::string_view text);
