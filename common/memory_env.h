// A file tree held in memory, for tests and fuzz targets, that can make any
// file operation fail.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/env.h"

// A file open for reading that holds these bytes and nothing else, for tests
// of what reads files; none of its operations fails.
std::unique_ptr<ReadableFile> fileOf(std::string bytes);

// Bytes that the host takes away from a file's view, as it does when the
// file shrinks or its disk fails: once the reader lets go of the bytes
// before `after`, the view's bytes from `from` on read as zeros, and the
// file has shrunk to `from` bytes (or, with readError, could not be read).
struct ViewLoss {
  std::size_t after;
  std::size_t from;
  bool readError;
};

// Like fileOf(), but the file can also be seen in place, in a view of a copy
// of its bytes that may lose some of them.
std::unique_ptr<ReadableFile> mappableFileOf(std::string bytes, std::optional<ViewLoss> loss = std::nullopt);

// Every call of the Env interface, and every call on a file it opened, is one
// operation.  Operations are numbered from 1 in the order they are made and,
// once asked for, logged with the absolute path they concern.  One of them
// can be made to fail, and so can the appends to one file once it holds a
// given number of bytes (a disk that fills up).  Files opened from it must
// not outlive it; they are read, never seen in place.
class MemoryEnv : public Env {
 public:
  enum class Op {
    openForRead,
    read,
    rewind,
    createForWrite,
    append,
    flush,
    close,
    entryExists,
    listDirectory,
    currentDirectory,
  };
  struct Operation {
    Op op;
    std::string path;
  };

  // The tree starts with the current directory (absolute) and its parents.
  explicit MemoryEnv(const std::string& currentDirectory = "/");

  // Adds a file, or replaces one, creating the directories above it.
  void addFile(const std::string& path, std::string_view bytes);
  void addDirectory(const std::string& path);
  // The bytes of a file, valid until the tree changes; nullopt when there is
  // no file of that name.
  std::optional<std::string_view> contents(const std::string& path) const;
  // The absolute paths of all files, in byte order.
  std::vector<std::string> filePaths() const;

  // Operation `number` fails (0: none does).
  void failOperation(std::size_t number) { failing_ = number; }
  // Appends to the file at path store no more than `bytes` bytes in all; the
  // append that would pass them stores what fits and fails.
  void fillUpAt(const std::string& path, std::size_t bytes) { fullAt_[absolute(path)] = bytes; }
  // Logs every later operation (fuzz targets leave it off: it costs a copy
  // of the path each time).
  void recordOperations() { recording_ = true; }
  const std::vector<Operation>& operations() const { return log_; }

  std::unique_ptr<ReadableFile> openForRead(const std::string& path) override;
  std::unique_ptr<WritableFile> createForWrite(const std::string& path) override;
  bool entryExists(const std::string& path) override;
  std::optional<std::vector<std::string>> listDirectory(const std::string& path) override;
  std::optional<std::string> currentDirectory() override;

 private:
  class Reader;
  class Writer;
  struct Node {
    bool directory;
    std::string bytes;
  };

  // Counts (and, when recording, logs) the operation; true when it is the one
  // that must fail.
  bool failsNow(Op op, const std::string& path);
  // The path made absolute and plain: no ".", "..", or doubled slash.
  std::string absolute(const std::string& path) const;
  // nullptr when nothing of that (absolute) name exists.
  Node* find(const std::string& path);

  std::string current_;
  std::map<std::string, Node> nodes_;  // by absolute path; "/" always a directory
  std::size_t count_ = 0;  // operations made
  bool recording_ = false;
  std::vector<Operation> log_;
  std::size_t failing_ = 0;
  std::map<std::string, std::size_t> fullAt_;
};
