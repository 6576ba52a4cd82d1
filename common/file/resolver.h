// The resolver of the Linux host's Env: every path walked a component at a
// time, each component opened as an O_PATH descriptor without following
// it, asked what it is (fstat) and judged by the trust rule (trust.h)
// before the next is opened.  A link is read through its own descriptor
// (readlinkat(fd, "")) and followed only when the rule trusts it, at most
// 40 links a path, an absolute target from "/".  The last component is
// opened without following and without waiting, and judged on that
// descriptor; only then is anything followed, waited on, read or written.
// Nothing is decided on a name looked at before.
//
// Worked examples, for a run as user u in /work, where /tmp is sticky and
// every user may write it, and n is another user:
//
//   path                  what stands there                     reach() gives
//   ------------------    ----------------------------------    -------------------------------------------
//   a/b.txt               a directory a, a file b.txt           directory /work/a, name "b.txt", the file
//   a/new.txt             a directory a, no new.txt             directory /work/a, name "new.txt", ENOENT
//   a/../b.txt            a directory a, a file b.txt here      directory /work, name "b.txt": ".." is not judged
//   l/b.txt               l -> /srv (a link of u's)             directory /srv, name "b.txt": walked from "/"
//   /tmp/p.html           n's link p.html -> /etc/passwd        refused: another user's link in a shared folder
//   /tmp/p.html           n's regular file p.html, to write     refused (Use::write): protected_regular's rule
//   /tmp/p.html           n's regular file p.html, to read      the file
//   /tmp/f                u's FIFO f with a second name         refused: a second name may be anyone's
//   f.txt/                a regular file f.txt                  ENOTDIR
//   x                     x -> y -> x                           ELOOP (more than 40 links)
//   /dev/stdin            /proc/self/fd/0, a pipe of the shell  the descriptor given: a copy of 0 (given)
//   /dev/fd/3             descriptor 3 not open                 directory /proc/PID/fd, name "3", ENOENT
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/file/env.h"
#include "common/file/trust.h"
#include "common/process/memory_reserve.h"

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
  int release() { return std::exchange(fd_, -1); }
  // Closes it, telling whether the close succeeded.
  bool close() { return ::close(std::exchange(fd_, -1)) == 0; }

 private:
  int fd_ = -1;
};

// The host's reason for errno; running out of memory is no reason but the
// end of the run.
std::string reasonOf(int error);

// What the host tells of an entry, as the Env reports it.
EntryStatus statusOf(const struct stat& status);

// Whether two statuses are of one entry.
inline bool sameEntry(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Why a path could not be resolved: the host's errno, or the rule's refusal.
struct Failure {
  int error = 0;
  const char* refusal = nullptr;

  bool refused() const { return refusal != nullptr; }
  // No such entry, on the way or at the end.
  bool absent() const { return !refused() && (error == ENOENT || error == ENOTDIR); }
  std::string reason() const { return refused() ? refusal : reasonOf(error); }
  // What a lookup that ended so found (error 0: the entry).
  Lookup lookup() const {
    if (refused()) return Lookup::refused;
    if (error == ENOMEM) throwOutOfMemory();
    return error == 0 ? Lookup::found : absent() ? Lookup::absent : Lookup::failed;
  }
};

// A directory reached, as opened (an O_PATH descriptor), and what it is.
struct Directory {
  Descriptor fd;
  struct stat status {};
};

// What a path leads to: the directory that holds its last component and
// that component's name; the entry, when it could be opened; and what the
// entry is (also when it could not be opened, once it was looked at).
struct Reached {
  Directory directory;
  std::string name;
  Descriptor file;
  struct stat status {};
  int openError = 0;  // when the entry could not be opened: ENOENT when there is none
  // The entry looked at when it could not be opened, held so that its inode
  // cannot be freed and its number given to another file meanwhile.
  Descriptor judged;
  // The path named one of the process's own descriptors (/dev/stdin,
  // /dev/fd/N, /proc/self/fd/N): file is a copy of it, to be used as it is.
  bool given = false;
};

// Opens name of the directory at (a descriptor, or AT_FDCWD) as an O_PATH
// directory; false, errno set, when it is none.
bool openDirectoryAt(int at, const char* name, Directory& into);

// Walks path from `from` (a directory descriptor, or AT_FDCWD) to the
// directory that holds its last component: each component opened without
// following, judged, and walked into when it is a directory or, when it is
// a link the rule trusts, replaced by its target.  Going up ("..") leads to
// no entry another user chose, and is not judged.  hops counts the links
// followed.
std::optional<Reached> chaseParent(int from, std::string_view path, unsigned user, int& hops, Failure& failure);

// What path names, opened with flags (O_NOFOLLOW, O_NONBLOCK, O_CLOEXEC and
// O_NOCTTY added: nothing is followed or waited on) and judged for its use;
// a link the rule trusts is followed, its target resolved from the link's
// directory; a link of the process's own /proc/self/fd is the descriptor
// it names.  nullopt when the path cannot be resolved; else the entry as
// reached, the file not opened when openError says why (ENOENT: there is
// no entry).
std::optional<Reached> reach(int from, const std::string& path, int flags, unsigned user, Failure& failure,
                             Use use = Use::read);
