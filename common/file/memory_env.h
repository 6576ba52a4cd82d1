// A file tree held in memory, for tests and fuzz targets, that can make any
// file operation fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/file/env.h"
#include "common/file/trust.h"
#include "common/file/host_path.h"

// A file open for reading that holds these bytes and nothing else, for tests
// of what reads files; none of its operations fails.
std::unique_ptr<ReadableFile> fileOf(std::string bytes);

// Every call of the Env interface, and every call on a file it opened, is one
// operation; a replacement's commit is four (append, flush, close and
// rename, all logged with the path of the file replaced), and its file
// beside is an entry of the tree, named ".velto-1-N.tmp" with the first N
// not taken, from the open until the rename or the replacement's end.
// Every entry has an owner (the running user unless set), every file a
// count of names, and a directory may be shared (sticky and writable by
// all): the trust rule of trust.h applies to every entry on the way to a
// file and to the file, as on the disk.  A file added to (openToAppend)
// holds no lock: one run at a time uses the tree.  The
// drive is found as on a POSIX disk (host_path.h).
// Operations are numbered from 1 in the order they are made and,
// once asked for, logged with the absolute path they concern.  One of them
// can be made to fail, and so can the appends to one file once it holds a
// given number of bytes (a disk that fills up).  A file read from it is
// read as it stands at each read, and can be changed between two reads (a
// log that grows or shrinks while it is read).  Files opened from it must
// not outlive it.
class MemoryEnv : public Env {
 public:
  enum class Op {
    openForRead,
    read,
    rewind,
    openToReplace,
    openToAppend,
    append,
    flush,
    close,
    rename,  // a replacement put in place
    entryStatus,
    findIgnoringCase,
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

  // Ownership and sharing, as the trust rule sees them.
  void runAs(unsigned user) { user_ = user; }
  void setOwner(const std::string& path, unsigned owner) { nodes_.at(absolute(path)).owner = owner; }
  void setLinks(const std::string& path, std::uint64_t links) { nodes_.at(absolute(path)).links = links; }
  void share(const std::string& directory) { nodes_.at(absolute(directory)).shared = true; }

  // Operation `number` fails (0: none does).
  void failOperation(std::size_t number) { failing_ = number; }
  // Appends to the file at path store no more than `bytes` bytes in all; the
  // append that would pass them stores what fits and fails.
  void fillUpAt(const std::string& path, std::size_t bytes) { fullAt_[absolute(path)] = bytes; }
  // Before read number `read` (from 1) of the file at path, whoever opened
  // it, change(bytes, offset) may change the file's bytes; offset is where
  // that read starts.
  using Change = std::function<void(std::string& bytes, std::size_t offset)>;
  void changeBeforeRead(const std::string& path, std::size_t read, Change change) {
    changes_[absolute(path)] = {read, std::move(change)};
  }
  // Logs every later operation (fuzz targets leave it off: it costs a copy
  // of the path each time).
  void recordOperations() { recording_ = true; }
  const std::vector<Operation>& operations() const { return log_; }

  Opened<ReadableFile> openForRead(const std::string& path) override;
  Opened<ReplacementFile> openToReplace(const std::string& path) override;
  Opened<AppendFile> openToAppend(const std::string& path) override;
  // The tree holds no links: followLinks changes nothing.
  EntryStatus entryStatus(const std::string& path, bool followLinks) override;
  NameLookup findIgnoringCase(const std::string& directory, std::string_view name) override;
  unsigned user() override { return user_; }
  // A clock that stands still, at setTime's time (at first 2026-01-01
  // 00:00:00 UTC), so that two runs write the same bytes.
  std::time_t now() override { return now_; }
  void setTime(std::time_t time) { now_ = time; }
  std::optional<std::string> hostDrivePath(std::string_view drivePath) override;
  std::optional<std::string> hostLocalFile(std::string_view name) override;
  std::string missingOnDrive(std::string_view drivePath) override { return findMissingOnDrive(*this, drivePath); }
  bool sameFile(const std::string& a, const std::string& b, bool ignoreCase) override;
  std::string shownPath(const std::string& path) override { return absolute(path); }

 private:
  class Reader;
  class Replacement;
  class Appender;
  struct Node {
    bool directory;
    std::string bytes;
    unsigned owner = 0;
    std::uint64_t links = 1;
    bool shared = false;  // a directory: sticky and writable by all
  };

  // Why a file of that (absolute) name cannot be made or written: its
  // parent is no directory, or it is one; empty when it can.
  std::string unwritable(const std::string& path);
  // Whether the trust rule refuses an entry on the way to the (absolute)
  // path, or, withLast, the entry itself.
  bool refused(const std::string& path, bool withLast, Use use = Use::read);
  EntryStatus statusOf(const Node& node, const std::string& path) const;
  // Stores bytes as appended to the file at (absolute) path, as far as the
  // disk holds for the file at fullPath; false when they did not all fit.
  bool store(const std::string& path, const std::string& fullPath, std::string_view bytes);
  // Counts (and, when recording, logs) the operation; true when it is the one
  // that must fail.
  bool failsNow(Op op, const std::string& path);
  // The path made absolute and plain: no ".", "..", or doubled slash.
  std::string absolute(const std::string& path) const;
  // Counts a read of the file at (absolute) path, from offset, and makes the
  // change due before it, if any.
  void changeIfDue(const std::string& path, std::size_t offset);
  // nullptr when nothing of that (absolute) name exists.
  Node* find(const std::string& path);

  std::string current_;
  std::map<std::string, Node> nodes_;  // by absolute path; "/" always a directory
  std::size_t count_ = 0;  // operations made
  bool recording_ = false;
  std::vector<Operation> log_;
  std::size_t failing_ = 0;
  std::map<std::string, std::size_t> fullAt_;
  struct DueChange {
    std::size_t beforeRead;
    Change change;
  };
  std::map<std::string, DueChange> changes_;  // by absolute path
  std::map<std::string, std::size_t> reads_;  // made of each file, by absolute path
  unsigned user_ = 0;
  std::time_t now_ = 1767225600;
};
