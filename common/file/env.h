// The one seam through which both programs touch files: every lookup, open,
// read and write goes through an Env, and the Env touches nothing but files
// (the process's own start-up is common/process/).  DiskEnv is the host's file system
// (env_posix.cc or env_windows.cc, one of which a build takes); MemoryEnv
// (memory_env.h) holds a file tree in memory for tests and fuzz targets, and
// can make any of its operations fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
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
  // Whether it is a file that can go back at all (not a pipe, a FIFO or a
  // terminal), as the open found it.
  virtual bool canRewind() const { return true; }
};

// A file opened to take the place of another whole.  The new bytes are
// written to a new file beside the one replaced and put in its place by one
// rename.  A commit ends in one of three ways:
//   - it fails before the rename: the old file stands, byte for byte (or
//     the name stays free), and failure() says why;
//   - it succeeds: the new file is in place and stored, its directory too;
//   - it fails after the rename, when the directory cannot be stored: the
//     new file is in place but may not survive a crash, replaced() is true
//     and failure() says so.
// Destroyed uncommitted, the file beside is removed and nothing is left
// under any name.  Only where the directory takes no new file from this
// user, and for a target that is no regular file (a device, a pipe), is the
// target written in place by commit() instead.
class ReplacementFile {
 public:
  virtual ~ReplacementFile() = default;

  // Writes bytes as the start of the new content, for content too large to
  // hold at once; false when the write failed, and commit() then fails.
  virtual bool append(std::string_view bytes) = 0;
  // Writes bytes as the rest of the file's content (all of it, without
  // append) and puts it in place; call at most once.  True only when every
  // step succeeded; else failure() says why.
  virtual bool commit(std::string_view bytes) = 0;
  // Why commit() failed, in the host's words ("No space left on device").
  virtual std::string failure() const = 0;
  // Whether the new file took the old one's place, even if commit() failed.
  virtual bool replaced() const = 0;
};

// A file that runs add to at its end (the history of runs), read where
// its reader asks and held under an exclusive lock from its open until it
// is destroyed, so that runs at once take turns.  What it held
// when opened stays until append() succeeds; a file that was not there is
// made, empty, by the open, and removed again when it is destroyed without
// an append.
class AppendFile {
 public:
  virtual ~AppendFile() = default;

  // The file's length once its lock was had.
  virtual std::uint64_t size() const = 0;
  // Reads up to `size` bytes from `offset` on; fewer come back only at the
  // file's end; nullopt on a read error.
  virtual std::optional<std::size_t> readAt(std::uint64_t offset, char* buffer, std::size_t size) = 0;
  // Keeps the first `keep` bytes (at most size(): what follows is the
  // unfinished end of an append that a crash cut short) and adds bytes
  // after them, stored before it returns; call at most once.  When a step
  // fails, the file is cut back to `keep` bytes and failure() says why.
  virtual bool append(std::uint64_t keep, std::string_view bytes) = 0;
  virtual std::string failure() const = 0;
};

// The reason given for a read that failed after the open.
inline constexpr char kReadFailed[] = "Input/output error";

// What an open gave: the file, or why there is none, in the host's words
// ("Permission denied") or as a refusal of the program's own.
template <class File>
struct Opened {
  std::unique_ptr<File> file;  // nullptr when not opened
  std::string reason;          // when not opened
  int error = 0;               // when not opened: the host's error number, 0 for a refusal of the program's own
  bool folderRefused = false;  // when not opened: the folder took no new file (the file itself was not the cause)
};

// What a lookup found: only "no such entry" is absent; any other failure
// (a name too long, a directory that cannot be searched or read, an I/O
// error) is failed, and must not be taken for absent.
// An entry the trust rule (trust.h) refuses, on the way or at the end, is
// refused: it is neither followed nor looked into.
enum class Lookup { found, absent, failed, refused };

enum class EntryType { regular, directory, link, other };

// What the host tells of an entry, as the trust rule (trust.h) needs it.
struct EntryStatus {
  Lookup lookup = Lookup::absent;
  EntryType type = EntryType::regular;
  unsigned owner = 0;        // the owner's user id
  std::uint64_t links = 1;   // names of the file (hard links)
  // For a directory: sticky, and writable by every user (like /tmp).
  bool sticky = false;
  bool writableByOthers = false;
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
//
// What each host does beyond this contract: the Linux Env walks every path
// itself as below (resolver.h).  The Windows Env lets the host follow links
// and junctions (no directory there is shared as trust.h means it); it makes
// each file beside shared with nothing but a removal, so that the handler
// of Ctrl+C can remove it while the run holds it, sweeps the files beside
// that no live run holds, and removes a history it made only while it holds
// the history's lock and the history is still empty.
// Every path is resolved one component at a time: each is opened without
// following it and without waiting, asked what it is, and judged by the
// trust rule (trust.h) before the next is opened; a link is followed only
// when the rule trusts it, its target resolved the same way, at most 40
// links a path.  Nothing is decided on a name looked at before.
class Env {
 public:
  virtual ~Env() = default;

  // The file, judged as opened; a FIFO is waited on for a writer only once
  // it has been judged.  A directory is no file to read ("Is a directory").
  virtual Opened<ReadableFile> openForRead(const std::string& path) = 0;
  // A replacement for the file of that name, which stays untouched until the
  // replacement is committed.  A link of that name is followed to its
  // target (a link to no file included), so the link stays a link.  Fails
  // when the file cannot be written, the trust rule refuses an entry on the
  // way, or no file can be made beside it.
  virtual Opened<ReplacementFile> openToReplace(const std::string& path) = 0;
  // The file of that name to read and add to, under its lock: waited for a
  // few seconds at most.  Fails when it is no regular file, the trust rule
  // refuses an entry on the way, or another run holds the lock for longer.
  virtual Opened<AppendFile> openToAppend(const std::string& path) = 0;

  // The entry of that name: a link as itself, or, with followLinks, what
  // it leads to.  Absent only when there is no such entry; failed whenever
  // that cannot be told.
  virtual EntryStatus entryStatus(const std::string& path, bool followLinks) = 0;
  // The first name in byte order, among the entries of the directory, that
  // equals name without regard to ASCII letter case, found as the
  // directory is read: nothing of it is kept but the best name so far.
  // Absent when none does, or there is no such directory; failed when the
  // directory cannot be read to its end.
  virtual NameLookup findIgnoringCase(const std::string& directory, std::string_view name) = 0;
  // The user the program runs as.
  virtual unsigned user() = 0;
  // The time now, as the C library counts it: the one clock of a run.
  virtual std::time_t now() = 0;

  // Where a path of the old system's drive ("\Velto\LogFiles\Line1.Log")
  // and a bare name of the current directory stand on this host
  // (host_path.h); nullopt when a lookup on the way fails.
  virtual std::optional<std::string> hostDrivePath(std::string_view drivePath) = 0;
  virtual std::optional<std::string> hostLocalFile(std::string_view name) = 0;
  // Why a path of the drive names no file, for the operator: "no Velto
  // folder in DIR or above it" when no drive holds its first component,
  // else "no NAME in DIR" for the first component missing; empty when all
  // are there, or the host cannot tell.
  virtual std::string missingOnDrive(std::string_view drivePath) = 0;
  // The path as the operator should see it: absolute, without "." or ".."
  // steps, where the host can tell.
  virtual std::string shownPath(const std::string& path) = 0;
  // Whether two host paths name one file once links are followed; the names
  // of a file not there yet are compared within their directory, with
  // ignoreCase without regard to ASCII letter case.
  virtual bool sameFile(const std::string& a, const std::string& b, bool ignoreCase) = 0;
};

// The host's own file system.
std::unique_ptr<Env> makeDiskEnv();
