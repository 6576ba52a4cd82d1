// The disk Env of a Linux host.  Every path is resolved by the resolver
// (resolver.h), a component at a time, each judged on its own descriptor;
// this file makes, replaces, adds to and removes files on what it reached.
//
// Beyond POSIX this needs what Linux gives: O_PATH, O_TMPFILE, readlinkat
// on an O_PATH descriptor, open file description locks (F_OFD_SETLK),
// /proc/self/fd and /proc/PID/stat.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "common/file/beside_name.h"
#include "common/file/env.h"
#include "common/file/host_path.h"
#include "common/file/resolver.h"
#include "common/file/trust.h"
#include "common/process/memory_reserve.h"
#include "common/process/pending_files.h"
#include "common/text/ascii_case.h"

namespace {

class DiskReadableFile : public ReadableFile {
 public:
  explicit DiskReadableFile(Descriptor fd) : fd_(std::move(fd)), seekable_(lseek(fd_.get(), 0, SEEK_CUR) >= 0) {}

  std::optional<std::size_t> read(char* buffer, std::size_t size) override {
    std::size_t got = 0;
    while (got < size) {
      const ssize_t n = ::read(fd_.get(), buffer + got, size - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return std::nullopt;
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    return got;
  }

  bool rewind() override { return lseek(fd_.get(), 0, SEEK_SET) == 0; }
  bool canRewind() const override { return seekable_; }

 private:
  Descriptor fd_;
  const bool seekable_;
};

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// The entry `name` of dir opened again, waiting as the flags say, and only
// when it is still the entry judged: the same device, inode and type (the
// caller holds a descriptor of the judged entry, so that its inode number
// cannot have passed to another file).
Descriptor reopenSame(int dir, const std::string& name, int flags, const struct stat& judged, std::string& reason) {
  Descriptor file(openat(dir, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
  struct stat status;
  if (!file.valid() || fstat(file.get(), &status) != 0) {
    reason = reasonOf(errno);
    return {};
  }
  if (!sameEntry(status, judged) || (status.st_mode & S_IFMT) != (judged.st_mode & S_IFMT)) {
    reason = kSwappedReason;
    return {};
  }
  return file;
}

bool setBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

// Waits on a FIFO open for reading until it holds bytes or a writer that
// came has gone (Linux reports no hang-up before a first writer).
bool waitForWriter(int fifo) {
  pollfd wait{fifo, POLLIN, 0};
  for (;;) {
    if (poll(&wait, 1, -1) >= 0) return true;
    if (errno != EINTR) return false;
  }
}

// A directory opened to be read (listed, or synced) from an O_PATH one.
Descriptor readableDirectory(int directory) {
  return Descriptor(openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// --- Files beside -----------------------------------------------------------

// The interrupts that end a run, held back while a file beside is made,
// locked and marked pending, so that no interrupt comes between.
class InterruptsHeld {
 public:
  InterruptsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&held, signal);
    pthread_sigmask(SIG_BLOCK, &held, &before_);
  }
  ~InterruptsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;

 private:
  sigset_t before_;
};

// A lock of the whole file, held by its open file description (not the
// process), so that it tells a live run in any PID namespace.
bool lockWhole(int fd, short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// Whether the process has ended: there is none of that id, or it is dead
// and only waits to be reaped (a zombie, as under an init that reaps none).
bool processGone(long process) {
  if (kill(static_cast<pid_t>(process), 0) != 0) return errno == ESRCH;
  const Descriptor stat(::open(("/proc/" + std::to_string(process) + "/stat").c_str(), O_RDONLY | O_CLOEXEC));
  char text[256];
  const ssize_t got = stat.valid() ? ::read(stat.get(), text, sizeof text - 1) : -1;
  if (got <= 0) return false;
  // "pid (name) state ...": the name may hold anything but ends at the last ")".
  const std::string_view line(text, static_cast<std::size_t>(got));
  const std::size_t close = line.rfind(')');
  return close != std::string_view::npos && close + 2 < line.size() &&
         (line[close + 2] == 'Z' || line[close + 2] == 'X');
}

// Removes the file beside `name` when an ended run of this user's left it:
// its process is gone (one under this process's own id is left alone: a
// process of that id in another PID namespace may be making it) and no one
// holds its lock, which every run holds from making its file to the rename.
void removeIfLeft(int directory, const std::string& name, unsigned user) {
  const long process = besideProcess(name);
  if (process <= 0 || process == static_cast<long>(getpid())) return;
  const Descriptor file(openat(directory, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  struct stat status;
  if (!file.valid() || fstat(file.get(), &status) != 0) return;
  if (!S_ISREG(status.st_mode) || status.st_uid != user) return;
  if (!processGone(process) || !lockWhole(file.get(), F_RDLCK)) return;
  struct stat now;
  if (fstatat(directory, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && sameEntry(now, status))
    unlinkat(directory, name.c_str(), 0);
}

// Removes the files beside that ended runs of this user's left in the
// directory.  A directory that cannot be read is left as it is.
void removeLeftBeside(int directory, unsigned user) {
  Descriptor reading = readableDirectory(directory);
  if (!reading.valid()) return;
  const std::unique_ptr<DIR, int (*)(DIR*)> stream(fdopendir(reading.get()), closedir);
  if (!stream) return;
  reading.release();
  std::vector<std::string> left;
  while (const dirent* entry = readdir(stream.get()))
    if (besideProcess(entry->d_name) > 0) left.emplace_back(entry->d_name);
  for (const std::string& name : left) removeIfLeft(directory, name, user);
}

// A new file beside, made for this run alone (names taken, a stale file or
// one planted, are skipped), private (0600) and locked, and marked pending
// before any interrupt can come.  One that cannot be locked or asked what
// it is is removed at once, and one that a sweep removed before its lock
// is made again; kBesideTries names at most are tried.
struct Beside {
  Descriptor file;
  std::string name;
  PendingFile* pending = nullptr;
};

constexpr int kBesideTries = 100;

Beside createBeside(int directory, int accessMode, int& error) {
  const long process = static_cast<long>(getpid());
  error = 0;
  for (int attempt = 0; attempt < kBesideTries; ++attempt) {
    Beside beside;
    beside.name = besideName(process, attempt);
    const InterruptsHeld held;
    beside.file = Descriptor(openat(directory, beside.name.c_str(),
                                    accessMode | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600));
    if (!beside.file.valid()) {
      error = errno;
      if (error == EEXIST) continue;
      return {};
    }
    struct stat status;
    const bool locked = lockWhole(beside.file.get(), F_WRLCK) || errno == EINVAL || errno == ENOLCK;
    if (locked && fstat(beside.file.get(), &status) == 0) {
      if (status.st_nlink != 0) {
        beside.pending = markPending(directory, beside.name, beside.file.get());
        return beside;
      }
      continue;  // a sweep took it before its lock: made again
    }
    // Unusable: the name, made a moment ago by this open alone, goes again.
    error = errno;
    unlinkat(directory, beside.name.c_str(), 0);
  }
  if (error == 0 || error == EEXIST) error = EEXIST;
  return {};
}

// 0666 less the process's umask: the mode a new file of the user's gets.
mode_t newFileMode() {
  const mode_t mask = umask(077);
  umask(mask);
  return 0666 & ~mask;
}

// The old file's group and mode, the owner staying the user's: a file
// this run makes is never handed to another user.  Set-id bits stay only
// where the owner is the old one.  What the process may not give is left
// as it is: the file then stays private.
void takeGroupAndMode(int file, const struct stat& old) {
  if (fchown(file, static_cast<uid_t>(-1), old.st_gid) != 0) {
    // Not the user's group to give.
  }
  const mode_t mode = old.st_uid == geteuid() ? old.st_mode & 07777 : old.st_mode & 0777;
  if (fchmod(file, mode) != 0) {
    // Nor the mode.
  }
}

// --- Replacing a file -------------------------------------------------------

// A replacement that keeps the host's reason for the step that failed.
class ReplacementWithReason : public ReplacementFile {
 public:
  std::string failure() const override { return failure_; }

 protected:
  bool fail(int error) { return fail(reasonOf(error)); }
  bool fail(std::string reason) {
    failure_ = std::move(reason);
    return false;
  }

 private:
  std::string failure_;
};

// The new bytes go to the file beside, which is then renamed over the
// target and the directory synced; uncommitted, the file beside goes.
class BesideReplacement : public ReplacementWithReason {
 public:
  // old: the status of the file replaced, when there is one.
  BesideReplacement(Descriptor directory, Beside beside, std::string target, std::optional<struct stat> old)
      : directory_(std::move(directory)), file_(std::move(beside.file)), beside_(std::move(beside.name)),
        target_(std::move(target)), pending_(beside.pending), old_(old) {}
  ~BesideReplacement() override {
    file_.reset();
    if (!replaced_) unlinkat(directory_.get(), beside_.c_str(), 0);
    clearPending(pending_);
  }

  bool append(std::string_view bytes) override { return failure().empty() && (writeAll(file_.get(), bytes) || fail(errno)); }

  bool commit(std::string_view bytes) override {
    if (!failure().empty()) return false;
    if (!writeAll(file_.get(), bytes)) return fail(errno);
    // Whole, the file gets the mode it should have, just before its rename.
    if (old_)
      takeGroupAndMode(file_.get(), *old_);
    else if (fchmod(file_.get(), newFileMode()) != 0)
      return fail(errno);
    if (fsync(file_.get()) != 0) return fail(errno);
    // The lock stays with a second descriptor until the rename, so that no
    // sweep takes the file for one an ended run left.
    const Descriptor lock(fcntl(file_.get(), F_DUPFD_CLOEXEC, 0));
    if (!lock.valid()) return fail(errno);
    movePending(pending_, lock.get());  // the handler checks the name against a descriptor still open
    if (!file_.close()) return fail(errno);
    if (renameat(directory_.get(), beside_.c_str(), directory_.get(), target_.c_str()) != 0) return fail(errno);
    replaced_ = true;
    // The rename itself is stored only once the directory is.
    if (fsync(directory_.get()) != 0 && errno != EINVAL)
      return fail("the new file is in place, but its folder could not be stored: " + reasonOf(errno));
    return true;
  }

  bool replaced() const override { return replaced_; }

 private:
  Descriptor directory_;  // opened to be read, so that it can be synced
  Descriptor file_;
  const std::string beside_;
  const std::string target_;
  PendingFile* const pending_;
  const std::optional<struct stat> old_;
  bool replaced_ = false;
};

// The target itself, emptied (a regular file) and written by commit(): only
// a target that is no regular file, or a regular file in a directory that
// takes no new file from this user, is written so; only in the second case
// can a failure leave the file cut short.
class InPlaceReplacement : public ReplacementWithReason {
 public:
  InPlaceReplacement(Descriptor file, bool regular) : file_(std::move(file)), regular_(regular) {}

  bool append(std::string_view bytes) override {
    return failure().empty() && (emptied() || fail(errno)) && (writeAll(file_.get(), bytes) || fail(errno));
  }

  bool commit(std::string_view bytes) override {
    if (!failure().empty()) return false;
    if (!emptied()) return fail(errno);
    if (!writeAll(file_.get(), bytes)) return fail(errno);
    if (regular_ && fsync(file_.get()) != 0) return fail(errno);
    if (!file_.close()) return fail(errno);
    written_ = true;
    return true;
  }

  bool replaced() const override { return written_; }

 private:
  // A regular file is emptied before its first byte is written.
  bool emptied() {
    if (!regular_ || emptied_) return true;
    emptied_ = ftruncate(file_.get(), 0) == 0;
    return emptied_;
  }

  Descriptor file_;
  const bool regular_;
  bool emptied_ = false;
  bool written_ = false;
};

// The directory takes no new file from this user.
bool refusesNewFiles(int error) { return error == EACCES || error == EPERM || error == EROFS; }

// --- Adding to a file under its lock ----------------------------------------

// How long a run waits for another to let go of a file's lock.
constexpr auto kLockWait = std::chrono::seconds(5);

class PosixAppendFile : public AppendFile {
 public:
  // made: the open made the file, and marked it pending (pending, which
  // may be nullptr).
  PosixAppendFile(Directory directory, std::string name, Descriptor file, std::uint64_t size, bool made,
                  PendingFile* pending)
      : directory_(std::move(directory)), name_(std::move(name)), file_(std::move(file)), size_(size), made_(made),
        pending_(pending) {}
  // A file made by this run and never added to goes again, while its name
  // still leads to it, empty; the lock goes with the descriptor.
  ~PosixAppendFile() override {
    struct stat now;
    if (made_ && !appended_ && fstatat(directory_.fd.get(), name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
        isOwn(now))
      unlinkat(directory_.fd.get(), name_.c_str(), 0);
    clearPending(pending_);
  }

  std::optional<std::size_t> readAt(std::uint64_t offset, char* buffer, std::size_t size) override {
    std::size_t got = 0;
    while (got < size) {
      const ssize_t n = pread(file_.get(), buffer + got, size - got, static_cast<off_t>(offset + got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return std::nullopt;
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    return got;
  }

  std::uint64_t size() const override { return size_; }

  bool append(std::uint64_t keep, std::string_view bytes) override {
    keep = std::min(keep, size_);
    // From its first entry on the file stays, whatever ends the run: an
    // entry cut short is dropped by the next run.
    clearPending(pending_);
    pending_ = nullptr;
    if ((keep < size_ && ftruncate(file_.get(), static_cast<off_t>(keep)) != 0) || !writeAt(keep, bytes) ||
        fsync(file_.get()) != 0) {
      failure_ = reasonOf(errno);
      if (ftruncate(file_.get(), static_cast<off_t>(keep)) == 0) fsync(file_.get());
      return false;
    }
    appended_ = true;
    // A file new to its directory is stored only once the directory is.
    if (made_) {
      const Descriptor directory = readableDirectory(directory_.fd.get());
      if (directory.valid()) fsync(directory.get());
    }
    return true;
  }
  std::string failure() const override { return failure_; }

 private:
  bool isOwn(const struct stat& now) const {
    struct stat mine;
    return fstat(file_.get(), &mine) == 0 && sameEntry(now, mine) && mine.st_size == 0;
  }

  bool writeAt(std::uint64_t at, std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t written = pwrite(file_.get(), bytes.data(), bytes.size(), static_cast<off_t>(at));
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(written));
      at += static_cast<std::uint64_t>(written);
    }
    return true;
  }

  Directory directory_;
  const std::string name_;
  Descriptor file_;
  const std::uint64_t size_;
  const bool made_;
  PendingFile* pending_;
  bool appended_ = false;
  std::string failure_;
};

// Waits for the file's exclusive lock, kLockWait at most.
bool lockExclusive(int fd) {
  const auto deadline = std::chrono::steady_clock::now() + kLockWait;
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() >= deadline) {
      errno = EWOULDBLOCK;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// A new file of that name, empty, already under its exclusive lock when the
// name comes to lead to it, with the mode a new file gets: made unnamed
// (O_TMPFILE) or under a name beside, then linked in place only where no
// file is (EEXIST else).  Nothing is left under another name.
Descriptor makeLockedFile(int dir, const std::string& name, int& error) {
  // Locked, and given the mode a new file gets, before any name leads to it.
  const auto readyToLink = [&error](int fd) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fchmod(fd, newFileMode()) == 0) return true;
    error = errno;
    return false;
  };
  Descriptor unnamed(openat(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (unnamed.valid()) {
    if (!readyToLink(unnamed.get())) return {};
    const std::string self = "/proc/self/fd/" + std::to_string(unnamed.get());
    if (linkat(AT_FDCWD, self.c_str(), dir, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return unnamed;
    error = errno;
    if (error == EEXIST) return {};
    // No /proc to link it through: made beside instead.
  }
  Beside beside = createBeside(dir, O_RDWR, error);
  if (!beside.file.valid()) return {};
  bool linked = readyToLink(beside.file.get());
  if (linked && linkat(dir, beside.name.c_str(), dir, name.c_str(), 0) != 0) {
    error = errno;
    linked = false;
  }
  unlinkat(dir, beside.name.c_str(), 0);
  clearPending(beside.pending);
  if (!linked) return {};
  return std::move(beside.file);
}

class PosixEnv : public Env {
 public:
  Opened<ReadableFile> openForRead(const std::string& path) override {
    Failure failure;
    std::optional<Reached> reached = reach(AT_FDCWD, path, O_RDONLY, user(), failure);
    if (!reached) return {nullptr, failure.reason()};
    Reached& r = *reached;
    if (!r.file.valid()) return {nullptr, reasonOf(r.openError)};
    if (S_ISDIR(r.status.st_mode)) return {nullptr, reasonOf(EISDIR)};
    // A FIFO, now that it has been judged, is waited on until a writer has
    // written or gone: read before that, it would read as empty.  (The open
    // end kept meanwhile lets a writer write and leave.)
    if (S_ISFIFO(r.status.st_mode) && !waitForWriter(r.file.get())) return {nullptr, reasonOf(errno)};
    if (!setBlocking(r.file.get())) return {nullptr, reasonOf(errno)};
    return {std::make_unique<DiskReadableFile>(std::move(r.file)), {}};
  }

  Opened<ReplacementFile> openToReplace(const std::string& path) override {
    Failure failure;
    std::optional<Reached> reached = reach(AT_FDCWD, path, O_WRONLY, user(), failure, Use::write);
    if (!reached) return {nullptr, failure.reason(), failure.refused() ? 0 : failure.error};
    Reached& r = *reached;
    // A descriptor given is written where it stands, as the operator opened it.
    if (r.given) return {std::make_unique<InPlaceReplacement>(std::move(r.file), false), {}};
    if (r.openError == ENXIO && S_ISFIFO(r.status.st_mode)) {
      // The operator's FIFO, with no reader yet: waited on until one comes.
      std::string reason;
      r.file = reopenSame(r.directory.fd.get(), r.name, O_WRONLY, r.status, reason);
      if (!r.file.valid()) return {nullptr, reason};
      return {std::make_unique<InPlaceReplacement>(std::move(r.file), false), {}};
    }
    if (r.openError != 0 && r.openError != ENOENT) return {nullptr, reasonOf(r.openError), r.openError};
    const bool exists = r.file.valid();
    if (exists && !S_ISREG(r.status.st_mode)) {
      // What the operator made a device or a FIFO is written as such, and
      // may make the writes wait.
      if (!setBlocking(r.file.get())) return {nullptr, reasonOf(errno)};
      return {std::make_unique<InPlaceReplacement>(std::move(r.file), false), {}};
    }
    Descriptor directory = readableDirectory(r.directory.fd.get());
    if (!directory.valid()) return {nullptr, reasonOf(errno)};
    removeLeftOnce(directory.get());
    int error = 0;
    Beside beside = createBeside(directory.get(), O_WRONLY, error);
    if (!beside.file.valid()) {
      if (exists && refusesNewFiles(error))
        return {std::make_unique<InPlaceReplacement>(std::move(r.file), true), {}};
      return {nullptr, reasonOf(error), error, refusesNewFiles(error)};
    }
    std::optional<struct stat> old;
    if (exists) old = r.status;
    return {std::make_unique<BesideReplacement>(std::move(directory), std::move(beside), std::move(r.name), old), {}};
  }

  Opened<AppendFile> openToAppend(const std::string& path) override {
    // A file made, or renamed over, by another run while this one waited for
    // the lock is opened again.
    for (int attempt = 0; attempt < 100; ++attempt) {
      Failure failure;
      std::optional<Reached> reached = reach(AT_FDCWD, path, O_PATH, user(), failure, Use::write);
      if (!reached) return {nullptr, failure.reason()};
      Reached& r = *reached;
      if (r.given) return {nullptr, "a history is a file of its own, not a descriptor given"};
      const int dir = r.directory.fd.get();
      bool made = false;
      PendingFile* pending = nullptr;
      Descriptor file;
      if (r.openError == ENOENT) {
        int error = 0;
        const InterruptsHeld held;  // until it is marked pending
        file = makeLockedFile(dir, r.name, error);
        if (!file.valid() && error == EEXIST) continue;  // another run made it first
        if (!file.valid()) return {nullptr, reasonOf(error)};
        made = true;
        pending = markPending(dir, r.name, file.get());
      } else {
        if (r.openError != 0) return {nullptr, reasonOf(r.openError)};
        if (S_ISDIR(r.status.st_mode)) return {nullptr, reasonOf(EISDIR)};
        // A FIFO or a device would be waited on, or read for ever.
        if (!S_ISREG(r.status.st_mode)) return {nullptr, "not a regular file"};
        std::string reason;
        file = reopenSame(dir, r.name, O_RDWR | O_NONBLOCK, r.status, reason);
        if (!file.valid()) return {nullptr, reason};
      }
      // A file just made is this run's alone: its lock is had at once.
      struct stat locked;
      struct stat named;
      const bool lockHad = lockExclusive(file.get());
      const int lockError = errno;
      if (!lockHad || fstat(file.get(), &locked) != 0) {
        clearPending(pending);
        if (made) unlinkat(dir, r.name.c_str(), 0);
        if (lockHad) return {nullptr, reasonOf(errno)};
        if (lockError == EWOULDBLOCK) return {nullptr, "another VeltoLA run is adding to it", EWOULDBLOCK};
        return {nullptr, reasonOf(lockError), lockError};
      }
      // Removed or replaced while this run waited: the name leads elsewhere.
      if (locked.st_nlink == 0 || fstatat(dir, r.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
          !sameEntry(named, locked)) {
        clearPending(pending);
        continue;
      }
      return {std::make_unique<PosixAppendFile>(std::move(r.directory), std::move(r.name), std::move(file),
                                                static_cast<std::uint64_t>(locked.st_size), made, pending),
              {}};
    }
    return {nullptr, "it changed each time it was opened"};
  }

  EntryStatus entryStatus(const std::string& path, bool followLinks) override {
    Failure failure;
    std::optional<Reached> reached;
    struct stat status {};
    if (followLinks) {
      reached = reach(AT_FDCWD, path, O_PATH, user(), failure);
      if (reached && reached->openError != 0) failure = {reached->openError};
      if (reached) status = reached->status;
    } else {
      int hops = 0;
      reached = chaseParent(AT_FDCWD, path, user(), hops, failure);
      if (reached && fstatat(reached->directory.fd.get(), reached->name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        failure = {errno};
    }
    const Lookup lookup = failure.lookup();
    return lookup == Lookup::found ? statusOf(status) : EntryStatus{lookup};
  }

  // Reads the directory entry by entry, allocating nothing but a better name.
  NameLookup findIgnoringCase(const std::string& directory, std::string_view name) override {
    Failure failure;
    std::optional<Reached> reached = reach(AT_FDCWD, directory, O_RDONLY | O_DIRECTORY, user(), failure);
    if (reached && reached->openError != 0) failure = {reached->openError};
    if (const Lookup lookup = failure.lookup(); lookup != Lookup::found) return {lookup, {}};
    const std::unique_ptr<DIR, int (*)(DIR*)> stream(fdopendir(reached->file.get()), closedir);
    if (!stream && errno == ENOMEM) throwOutOfMemory();
    if (!stream) return {Lookup::failed, {}};
    reached->file.release();
    NameLookup best;
    for (;;) {
      errno = 0;
      const dirent* const entry = readdir(stream.get());
      if (entry == nullptr) break;
      considerName(entry->d_name, name, best);
    }
    if (errno != 0) return {Lookup::failed, {}};
    return best;
  }

  unsigned user() override { return static_cast<unsigned>(geteuid()); }
  std::time_t now() override { return std::time(nullptr); }

  std::optional<std::string> hostDrivePath(std::string_view drivePath) override {
    return walkDrivePath(*this, drivePath);
  }
  std::optional<std::string> hostLocalFile(std::string_view name) override { return findLocalFile(*this, name); }
  std::string missingOnDrive(std::string_view drivePath) override { return findMissingOnDrive(*this, drivePath); }

  std::string shownPath(const std::string& path) override {
    if (!path.empty() && path.front() == '/') return plainPath("/", path);
    const std::unique_ptr<char, void (*)(void*)> current(getcwd(nullptr, 0), std::free);
    if (!current) return path;  // too deep for its path to be told
    return plainPath(current.get(), path);
  }

  bool sameFile(const std::string& a, const std::string& b, bool ignoreCase) override {
    const std::optional<Reached> first = placeOf(a);
    const std::optional<Reached> second = placeOf(b);
    if (!first || !second) return false;
    const Reached& one = *first;
    const Reached& other = *second;
    if (one.openError == 0 && other.openError == 0) return sameEntry(one.status, other.status);
    if (!sameEntry(one.directory.status, other.directory.status)) return false;
    return ignoreCase ? sameIgnoringCase(one.name, other.name) : one.name == other.name;
  }

 private:
  // Where a path leads, as the resolver reaches it: its directory, its name
  // there, and the file when there is one (openError 0).  Both stay open
  // while they are compared, so that no number of theirs can pass to
  // another file meanwhile.
  std::optional<Reached> placeOf(const std::string& path) {
    Failure failure;
    std::optional<Reached> reached = reach(AT_FDCWD, path, O_PATH, user(), failure);
    if (!reached || (reached->openError != 0 && reached->openError != ENOENT)) return std::nullopt;
    return reached;
  }

  // Each directory is swept once a run.
  void removeLeftOnce(int directory) {
    struct stat status;
    if (fstat(directory, &status) != 0) return;
    if (!swept_.insert({status.st_dev, status.st_ino}).second) return;
    removeLeftBeside(directory, user());
  }

  std::set<std::pair<dev_t, ino_t>> swept_;
};

}  // namespace

std::unique_ptr<Env> makeDiskEnv() { return std::make_unique<PosixEnv>(); }
