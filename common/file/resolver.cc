#include "common/file/resolver.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/statfs.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "common/process/memory_reserve.h"

namespace {

EntryType typeOf(mode_t mode) {
  if (S_ISREG(mode)) return EntryType::regular;
  if (S_ISDIR(mode)) return EntryType::directory;
  if (S_ISLNK(mode)) return EntryType::link;
  return EntryType::other;
}

// As many links as the kernel follows in one lookup.
constexpr int kLinkHops = 40;

// The components of a path, the last at the front, without empty or "."
// ones; a path that ends in "/", "." or ".." names a directory, so its
// components end in "." (the directory itself, as the last name).
std::vector<std::string> componentsOf(std::string_view path) {
  std::vector<std::string> parts;
  const std::size_t lastSlash = path.find_last_of('/');
  const std::string_view last = lastSlash == std::string_view::npos ? path : path.substr(lastSlash + 1);
  if (last.empty() || last == "." || last == "..") parts.emplace_back(".");
  while (!path.empty()) {
    const std::size_t slash = path.find_last_of('/');
    const std::string_view part = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (!part.empty() && part != ".") parts.emplace_back(part);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
  }
  return parts;
}


// The target of the link open as entry, whose status is given, counted as
// one more of the path's hops; false, failure set, past the last hop or
// when it cannot be read.
bool followLink(int entry, const struct stat& status, int& hops, std::string& target, Failure& failure) {
  if (++hops > kLinkHops) {
    failure = {ELOOP};
    return false;
  }
  // The text is read whatever size the link reports (a link of /proc
  // reports 0): a read that fills the buffer is made again in a larger one.
  for (std::size_t size = std::max<std::size_t>(static_cast<std::size_t>(status.st_size) + 1, 256);; size *= 2) {
    target.assign(size, '\0');
    const ssize_t length = readlinkat(entry, "", target.data(), target.size());
    if (length < 0) {
      failure = {errno};
      return false;
    }
    if (static_cast<std::size_t>(length) < size) {
      target.resize(static_cast<std::size_t>(length));
      break;
    }
    if (size > 64 * 1024) {
      failure = {ENAMETOOLONG};
      return false;
    }
  }
  // An empty link leads to nothing usable.
  if (target.empty()) {
    failure = {ENOENT};
    return false;
  }
  return true;
}

// Whether dir is the process's own descriptors' directory, /proc/self/fd.
bool ownDescriptorDirectory(int dir) {
  struct statfs system;
  if (fstatfs(dir, &system) != 0 || system.f_type != PROC_SUPER_MAGIC) return false;
  const Descriptor own(::open("/proc/self/fd", O_PATH | O_DIRECTORY | O_CLOEXEC));
  struct stat ownStatus;
  struct stat dirStatus;
  return own.valid() && fstat(own.get(), &ownStatus) == 0 && fstat(dir, &dirStatus) == 0 &&
         sameEntry(ownStatus, dirStatus);
}

// Takes the process's descriptor that r.name (a number) names, when it is
// open in the access the flags ask: a copy of it becomes r.file.
bool takeGivenDescriptor(Reached& r, int flags, Failure& failure) {
  const std::string& name = r.name;
  if (name.empty() || name.size() > 9 || name.find_first_not_of("0123456789") != std::string::npos) {
    failure = {ENOENT};
    return false;
  }
  const int given = std::stoi(name);
  const int access = fcntl(given, F_GETFL);
  if (access < 0) {
    failure = {ENOENT};
    return false;
  }
  const int wanted = flags & O_ACCMODE;
  const int has = access & O_ACCMODE;
  if ((flags & O_PATH) == 0 && has != O_RDWR && has != wanted) {
    failure = {EBADF};
    return false;
  }
  r.file = Descriptor(fcntl(given, F_DUPFD_CLOEXEC, 3));
  if (!r.file.valid() || fstat(r.file.get(), &r.status) != 0) {
    failure = {errno};
    return false;
  }
  r.openError = 0;
  r.given = true;
  return true;
}

}  // namespace

// The host's reason for errno; running out of memory is no reason but the
// end of the run.
std::string reasonOf(int error) {
  if (error == ENOMEM) throwOutOfMemory();
  return std::strerror(error);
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



bool openDirectoryAt(int at, const char* name, Directory& into) {
  Descriptor fd(openat(at, name, O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid() || fstat(fd.get(), &into.status) != 0) return false;
  into.fd = std::move(fd);
  return true;
}

// Walks path from `from` (a directory descriptor, or AT_FDCWD) to the
// directory that holds its last component: each component opened without
// following, judged, and walked into when it is a directory or, when it is
// a link the rule trusts, replaced by its target.  Going up ("..") leads to
// no entry another user chose, and is not judged.
std::optional<Reached> chaseParent(int from, std::string_view path, unsigned user, int& hops, Failure& failure) {
  Reached reached;
  if (path.empty()) {
    failure = {ENOENT};
    return std::nullopt;
  }
  if (!openDirectoryAt(path.front() == '/' ? AT_FDCWD : from, path.front() == '/' ? "/" : ".", reached.directory)) {
    failure = {errno};
    return std::nullopt;
  }
  std::vector<std::string> rest = componentsOf(path);
  while (rest.size() > 1) {
    const std::string part = std::move(rest.back());
    rest.pop_back();
    if (part == ".") continue;
    Descriptor entry(openat(reached.directory.fd.get(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat status;
    if (!entry.valid() || fstat(entry.get(), &status) != 0) {
      failure = {errno};
      return std::nullopt;
    }
    if (part != ".." && !trustedEntry(statusOf(reached.directory.status), statusOf(status), user)) {
      failure = {0, kRefusedReason};
      return std::nullopt;
    }
    if (S_ISDIR(status.st_mode)) {
      reached.directory = {std::move(entry), status};
      continue;
    }
    if (!S_ISLNK(status.st_mode)) {
      failure = {ENOTDIR};
      return std::nullopt;
    }
    std::string target;
    if (!followLink(entry.get(), status, hops, target, failure)) return std::nullopt;
    // The target's components come next, all walked into.
    std::vector<std::string> more = componentsOf(target);
    if (more.front() == ".") more.erase(more.begin());
    rest.insert(rest.end(), more.begin(), more.end());
    if (target.front() == '/' && !openDirectoryAt(AT_FDCWD, "/", reached.directory)) {
      failure = {errno};
      return std::nullopt;
    }
  }
  reached.name = rest.front();
  return reached;
}

// What path names, opened with flags (O_NOFOLLOW, O_NONBLOCK, O_CLOEXEC and
// O_NOCTTY added: nothing is followed or waited on) and judged; a link the
// rule trusts is followed, its target resolved from the link's directory.
// nullopt when the path cannot be resolved; else the entry as reached, the
// file not opened when openError says why (ENOENT: there is no entry).
std::optional<Reached> reach(int from, const std::string& path, int flags, unsigned user, Failure& failure,
                             Use use) {
  int hops = 0;
  std::optional<Reached> reached = chaseParent(from, path, user, hops, failure);
  while (reached) {
    Reached& r = *reached;
    const int dir = r.directory.fd.get();
    Descriptor entry(openat(dir, r.name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    r.openError = entry.valid() ? 0 : errno;
    if (r.openError == ENOENT) return reached;
    // A link, or what this open cannot take (a FIFO with no reader, a
    // directory to write), is looked at through a descriptor of its own.
    if (!entry.valid()) entry = Descriptor(openat(dir, r.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!entry.valid() || fstat(entry.get(), &r.status) != 0) {
      failure = {errno};
      return std::nullopt;
    }
    if (!trustedEntry(statusOf(r.directory.status), statusOf(r.status), user, use)) {
      failure = {0, kRefusedReason};
      return std::nullopt;
    }
    if (!S_ISLNK(r.status.st_mode)) {
      (r.openError == 0 ? r.file : r.judged) = std::move(entry);
      return reached;
    }
    // A link of /proc/self/fd names a descriptor the operator gave the run.
    if (ownDescriptorDirectory(dir)) {
      if (!takeGivenDescriptor(r, flags, failure)) return std::nullopt;
      return reached;
    }
    std::string target;
    if (!followLink(entry.get(), r.status, hops, target, failure)) return std::nullopt;
    reached = chaseParent(dir, target, user, hops, failure);
  }
  return std::nullopt;
}

