// The disk Env of a POSIX host.  Every open decides on what was opened: the
// entry is opened without following a link and without waiting, the
// descriptor is asked what it is, the trust rule is applied to that, and
// only then is anything followed, waited on or written.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <utility>
#include <vector>

#include "common/file/env.h"
#include "common/file/host_path.h"
#include "common/file/memory_reserve.h"
#include "common/file/trust.h"
#include "common/text/ascii_case.h"

namespace {

// A descriptor owned: closed when destroyed.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    reset(std::exchange(other.fd_, -1));
    return *this;
  }
  ~Descriptor() { reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  // Closes it, telling whether the close succeeded.
  bool close() { return ::close(std::exchange(fd_, -1)) == 0; }

 private:
  int fd_ = -1;
};

// The host's reason for errno; running out of memory is no reason but the
// end of the run.
std::string reasonOf(int error) {
  if (error == ENOMEM) throwOutOfMemory();
  return std::strerror(error);
}

EntryType typeOf(mode_t mode) {
  if (S_ISREG(mode)) return EntryType::regular;
  if (S_ISDIR(mode)) return EntryType::directory;
  if (S_ISLNK(mode)) return EntryType::link;
  return EntryType::other;
}

EntryStatus statusOf(const struct stat& status) {
  EntryStatus entry;
  entry.lookup = Lookup::found;
  entry.type = typeOf(status.st_mode);
  entry.owner = static_cast<unsigned>(status.st_uid);
  entry.links = static_cast<std::uint64_t>(status.st_nlink);
  entry.sticky = (status.st_mode & S_ISVTX) != 0;
  entry.writableByOthers = (status.st_mode & S_IWOTH) != 0;
  entry.device = static_cast<std::uint64_t>(status.st_dev);
  entry.inode = static_cast<std::uint64_t>(status.st_ino);
  return entry;
}

bool sameEntry(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

class DiskReadableFile : public ReadableFile {
 public:
  explicit DiskReadableFile(Descriptor fd) : fd_(std::move(fd)) {}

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

 private:
  Descriptor fd_;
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

// --- Files beside that a signal must not leave behind ---------------------

// The files beside being written, for the signal handler to remove: a
// fixed set of slots, each filled before it is marked used and marked
// unused before it is emptied, so the handler never reads half a slot.
struct PendingBeside {
  volatile std::sig_atomic_t used = 0;
  int directory = -1;
  char name[40] = {};
};
PendingBeside gPending[8];

extern "C" void removePendingAndEnd(int signal) {
  for (PendingBeside& pending : gPending)
    if (pending.used != 0) unlinkat(pending.directory, pending.name, 0);
  std::signal(signal, SIG_DFL);
  raise(signal);
}

// The signals that end a run: each first removes the files beside.
void removeBesideFilesOnSignals() {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction current {};
    // A signal the caller set to be ignored stays ignored.
    if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = removePendingAndEnd;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
  }
}

// Marks a file beside as pending while it lives; nullptr when every slot
// is taken (the file is then removed as usual, only not on a signal).
PendingBeside* markPending(int directory, const std::string& name) {
  for (PendingBeside& pending : gPending) {
    if (pending.used != 0 || name.size() >= sizeof pending.name) continue;
    pending.directory = directory;
    std::memcpy(pending.name, name.c_str(), name.size() + 1);
    pending.used = 1;
    return &pending;
  }
  return nullptr;
}

// --- Replacing a file -------------------------------------------------------

// Names beside are ".velto-PID-N.tmp": short whatever the target's name.
constexpr std::string_view kBesidePrefix = ".velto-";
constexpr std::string_view kBesideSuffix = ".tmp";
constexpr int kBesideNames = 10000;
// As many links as the kernel follows in one lookup.
constexpr int kLinkHops = 40;

std::string besideName(long process, int attempt) {
  return std::string(kBesidePrefix) + std::to_string(process) + "-" + std::to_string(attempt) + std::string(kBesideSuffix);
}

// The process whose file beside name is, or -1 when it is none.
long besideProcess(std::string_view name) {
  if (!name.starts_with(kBesidePrefix) || !name.ends_with(kBesideSuffix)) return -1;
  name = name.substr(kBesidePrefix.size(), name.size() - kBesidePrefix.size() - kBesideSuffix.size());
  const std::size_t dash = name.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash + 1 == name.size()) return -1;
  long process = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (i == dash) continue;
    if (c < '0' || c > '9') return -1;
    if (i < dash) process = process * 10 + (c - '0');
    if (process > 1L << 30) return -1;
  }
  return process;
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

// Whether a file beside of this user's was left by a process that is gone.
// One under this process's own id is left alone: a process of that id in
// another PID namespace may be making it.
bool leftByGoneRun(int directory, const std::string& name, unsigned user) {
  const long process = besideProcess(name);
  if (process <= 0) return false;
  struct stat status;
  if (fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (!S_ISREG(status.st_mode) || status.st_uid != user) return false;
  if (process == static_cast<long>(getpid())) return false;
  return processGone(process);
}

// Removes the files beside that killed runs of this user's left in the
// directory.  A directory that cannot be read is left as it is.
void removeLeftBeside(int directory, unsigned user) {
  const int reading = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (reading < 0) return;
  const std::unique_ptr<DIR, int (*)(DIR*)> stream(fdopendir(reading), closedir);
  if (!stream) {
    ::close(reading);
    return;
  }
  std::vector<std::string> left;
  while (const dirent* entry = readdir(stream.get()))
    if (besideProcess(entry->d_name) > 0) left.emplace_back(entry->d_name);
  for (const std::string& name : left)
    if (leftByGoneRun(directory, name, user)) unlinkat(directory, name.c_str(), 0);
}

// A replacement that keeps the host's reason for the step that failed.
class ReplacementWithReason : public ReplacementFile {
 public:
  std::string failure() const override { return failure_; }

 protected:
  bool fail(int error) {
    failure_ = reasonOf(error);
    return false;
  }

 private:
  std::string failure_;
};

// The new bytes go to the file beside, which is then renamed over the
// target and the directory synced; uncommitted, the file beside goes.
class BesideReplacement : public ReplacementWithReason {
 public:
  BesideReplacement(Descriptor directory, Descriptor file, std::string beside, std::string target)
      : directory_(std::move(directory)), file_(std::move(file)), beside_(std::move(beside)),
        target_(std::move(target)), pending_(markPending(directory_.get(), beside_)) {}
  ~BesideReplacement() override {
    file_.reset();
    if (!committed_) unlinkat(directory_.get(), beside_.c_str(), 0);
    if (pending_ != nullptr) pending_->used = 0;
  }

  bool append(std::string_view bytes) override { return failure().empty() && (writeAll(file_.get(), bytes) || fail(errno)); }

  bool commit(std::string_view bytes) override {
    if (!failure().empty()) return false;
    if (!writeAll(file_.get(), bytes) || fsync(file_.get()) != 0) return fail(errno);
    if (!file_.close()) return fail(errno);
    if (renameat(directory_.get(), beside_.c_str(), directory_.get(), target_.c_str()) != 0) return fail(errno);
    committed_ = true;
    // The rename itself is stored only once the directory is.
    if (fsync(directory_.get()) != 0 && errno != EINVAL) return fail(errno);
    return true;
  }

 private:

  Descriptor directory_;
  Descriptor file_;
  const std::string beside_;
  const std::string target_;
  PendingBeside* const pending_;
  bool committed_ = false;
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
    return true;
  }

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
};

// What a path names for writing, once its links are followed: the
// directory that holds the target, opened, and the target's name in it; and
// the target, when there is one, opened for writing.
struct Target {
  Descriptor directory;
  std::string name;
  Descriptor file;   // when the target exists
  struct stat status {};
};

struct Resolved {
  std::optional<Target> target;
  std::string reason;  // when there is no target
};

Resolved refused() { return {std::nullopt, kRefusedReason}; }
Resolved failed(int error) { return {std::nullopt, reasonOf(error)}; }

// The directory of a path (".", or "/" for an entry of the root) opened,
// relative to `from`; links on the way are followed as the host does.
Descriptor openDirectoryOf(int from, const std::string& path) {
  return Descriptor(openat(from, directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// Follows the entry `name` of `directory` hop by hop: each hop is opened
// without following it and without waiting, its descriptor asked what it
// is, and the trust rule applied to that before anything is followed,
// waited on or written.
Resolved resolveForWrite(Descriptor directory, std::string name, unsigned user) {
  for (int hop = 0; hop <= kLinkHops; ++hop) {
    struct stat dirStatus;
    if (fstat(directory.get(), &dirStatus) != 0) return failed(errno);
    const EntryStatus dirEntry = statusOf(dirStatus);

    Descriptor file(openat(directory.get(), name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    const int openError = errno;
    if (file.valid()) {
      Target target{std::move(directory), std::move(name), std::move(file), {}};
      if (fstat(target.file.get(), &target.status) != 0) return failed(errno);
      if (!trustedEntry(dirEntry, statusOf(target.status), user)) return refused();
      // What the operator made a FIFO or a device is written as such, and
      // may make the writes wait.
      const int flags = fcntl(target.file.get(), F_GETFL);
      if (flags < 0 || fcntl(target.file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return failed(errno);
      return {std::move(target), {}};
    }
    if (openError == ENOENT) return {Target{std::move(directory), std::move(name), {}, {}}, {}};
    // A link (ELOOP, or EMLINK on some hosts), or a FIFO with no reader yet
    // (ENXIO): what stands there is looked at through a descriptor of the
    // entry itself.
    if (openError != ELOOP && openError != EMLINK && openError != ENXIO) return failed(openError);
    const Descriptor entry(openat(directory.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat status;
    if (!entry.valid()) return failed(errno == ENOENT ? openError : errno);
    if (fstat(entry.get(), &status) != 0) return failed(errno);
    if (!trustedEntry(dirEntry, statusOf(status), user)) return refused();
    if (S_ISLNK(status.st_mode)) {
      std::string target(static_cast<std::size_t>(status.st_size) + 1, '\0');
      const ssize_t length = readlinkat(entry.get(), "", target.data(), target.size());
      if (length < 0) return failed(errno);
      if (static_cast<std::size_t>(length) >= target.size() || length == 0) return failed(ENOENT);
      target.resize(static_cast<std::size_t>(length));
      directory = openDirectoryOf(directory.get(), target);
      if (!directory.valid()) return failed(errno);
      name = nameOf(target);
      continue;
    }
    if (openError != ENXIO) continue;  // no longer a link: looked at again
    // The operator's FIFO: waited on until a reader comes, then taken only
    // when it is the very entry that was judged.
    file = Descriptor(openat(directory.get(), name.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    if (!file.valid()) return failed(errno);
    Target target{std::move(directory), std::move(name), std::move(file), {}};
    if (fstat(target.file.get(), &target.status) != 0) return failed(errno);
    if (!sameEntry(target.status, status)) return refused();
    return {std::move(target), {}};
  }
  return failed(ELOOP);
}

// A new file beside the target, made for this run alone: names taken (a
// stale file, or one planted) are skipped.
Descriptor createBeside(int directory, std::string& made, int& error) {
  const long process = static_cast<long>(getpid());
  for (int attempt = 0; attempt < kBesideNames; ++attempt) {
    made = besideName(process, attempt);
    Descriptor file(openat(directory, made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666));
    if (file.valid()) return file;
    if (errno != EEXIST) break;
  }
  error = errno;
  return {};
}

// The directory takes no new file from this user.
bool refusesNewFiles(int error) { return error == EACCES || error == EPERM || error == EROFS; }

// The owner first: a change of owner may clear the mode's set-id bits.  What
// the process may not give is left as it is: the file stays the user's.
void takeOwnerAndMode(int file, const struct stat& old) {
  if (fchown(file, old.st_uid, old.st_gid) != 0) {
    // Not the owner's to give.
  }
  if (fchmod(file, old.st_mode & 07777) != 0) {
    // Nor the mode: the file keeps 0666 less the umask.
  }
}

class PosixEnv : public Env {
 public:
  PosixEnv() { removeBesideFilesOnSignals(); }

  Opened<ReadableFile> openForRead(const std::string& path) override {
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!file.valid()) return {nullptr, reasonOf(errno)};
    struct stat status;
    if (fstat(file.get(), &status) != 0) return {nullptr, reasonOf(errno)};
    if (S_ISDIR(status.st_mode)) return {nullptr, reasonOf(EISDIR)};
    return {std::make_unique<DiskReadableFile>(std::move(file)), {}};
  }

  Opened<ReplacementFile> openToReplace(const std::string& path) override {
    Descriptor directory = openDirectoryOf(AT_FDCWD, path);
    if (!directory.valid()) return {nullptr, reasonOf(errno)};
    Resolved resolved = resolveForWrite(std::move(directory), nameOf(path), user());
    if (!resolved.target) return {nullptr, resolved.reason};
    Target& target = *resolved.target;
    const bool exists = target.file.valid();
    if (exists && !S_ISREG(target.status.st_mode))
      return {std::make_unique<InPlaceReplacement>(std::move(target.file), false), {}};
    removeLeftOnce(target.directory.get());
    std::string beside;
    int error = 0;
    Descriptor file = createBeside(target.directory.get(), beside, error);
    if (!file.valid()) {
      if (exists && refusesNewFiles(error))
        return {std::make_unique<InPlaceReplacement>(std::move(target.file), true), {}};
      return {nullptr, reasonOf(error)};
    }
    if (exists) takeOwnerAndMode(file.get(), target.status);
    return {std::make_unique<BesideReplacement>(std::move(target.directory), std::move(file), std::move(beside),
                                                std::move(target.name)),
            {}};
  }

  EntryStatus entryStatus(const std::string& path, bool followLinks) override {
    struct stat status;
    if ((followLinks ? stat(path.c_str(), &status) : lstat(path.c_str(), &status)) != 0) {
      EntryStatus missing;
      missing.lookup = errno == ENOENT || errno == ENOTDIR ? Lookup::absent : Lookup::failed;
      return missing;
    }
    return statusOf(status);
  }

  // Reads the directory entry by entry, allocating nothing but a better name.
  NameLookup findIgnoringCase(const std::string& directory, std::string_view name) override {
    const std::unique_ptr<DIR, int (*)(DIR*)> stream(opendir(directory.c_str()), closedir);
    if (!stream && errno == ENOMEM) throwOutOfMemory();
    if (!stream) return {errno == ENOENT || errno == ENOTDIR ? Lookup::absent : Lookup::failed, {}};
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
    const std::optional<Place> first = placeOf(a);
    const std::optional<Place> second = placeOf(b);
    if (!first || !second) return false;
    if (first->exists && second->exists) return sameEntry(first->file, second->file);
    if (!sameEntry(first->directory, second->directory)) return false;
    return ignoreCase ? sameIgnoringCase(first->name, second->name) : first->name == second->name;
  }

 private:
  // Where a path leads once its links are followed: its directory, its
  // name there, and the file when there is one.
  struct Place {
    struct stat directory {};
    std::string name;
    bool exists = false;
    struct stat file {};
  };

  std::optional<Place> placeOf(const std::string& path) {
    Place place;
    std::string at = path;
    for (int hop = 0; hop <= kLinkHops; ++hop) {
      if (stat(directoryOf(at).c_str(), &place.directory) != 0) return std::nullopt;
      place.name = nameOf(at);
      struct stat entry;
      if (lstat(at.c_str(), &entry) != 0) return errno == ENOENT ? std::optional<Place>(place) : std::nullopt;
      if (!S_ISLNK(entry.st_mode)) {
        place.exists = true;
        place.file = entry;
        return place;
      }
      std::string target(static_cast<std::size_t>(entry.st_size) + 1, '\0');
      const ssize_t length = readlink(at.c_str(), target.data(), target.size());
      if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) return std::nullopt;
      target.resize(static_cast<std::size_t>(length));
      at = target.front() == '/' ? target : directoryOf(at) + "/" + target;
    }
    return std::nullopt;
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

void prepareStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1) continue;
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened != -1 && opened != fd) {
      dup2(opened, fd);
      ::close(opened);
    }
  }
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}
