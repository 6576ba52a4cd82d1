// A library preloaded into a program under test (LD_PRELOAD) that makes one
// C library call fail, as VELTO_FAIL names it: "fsync" (of a regular
// file), "fsync-directory", "renameat", "ftruncate" or "readdir" (a
// directory whose reading fails at once, as on an I/O error); for
// "swap-fifo", has a FIFO that is opened to be written and waited on swapped
// for a regular file just before the open, as another user might; for
// "made-first", has the first file of a name ending in ".jsonl" that is to
// be made (O_CREAT and O_EXCL, or linked into place) made empty just
// before, as by another run; for "fstat-beside" and "fstat-beside-once",
// has fstat of a file beside (".velto-") fail with EIO, always or once; for
// "lock-delay", waits a second before each exclusive flock, widening any
// gap before a lock; for "beside-write-delay", waits 100 ms before each
// write to a file beside; for "rename-delay", 500 ms before each renameat.  Every other call, and every call when VELTO_FAIL is
// unset, goes on to the C library.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/file.h>

#include <cstdarg>
#include <string>
#include <thread>
#include <chrono>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

bool failing(const char* call) {
  const char* const named = std::getenv("VELTO_FAIL");
  return named != nullptr && std::strcmp(named, call) == 0;
}

template <typename Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int fd) {
  struct stat status {};
  const bool directory = fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
  if (failing(directory ? "fsync-directory" : "fsync")) {
    errno = EIO;
    return -1;
  }
  return next<int (*)(int)>("fsync")(fd);
}

extern "C" int renameat(int fromDirectory, const char* from, int toDirectory, const char* to) {
  if (failing("renameat")) {
    errno = EIO;
    return -1;
  }
  if (failing("rename-delay")) std::this_thread::sleep_for(std::chrono::milliseconds(500));
  return next<int (*)(int, const char*, int, const char*)>("renameat")(fromDirectory, from, toDirectory, to);
}

extern "C" int ftruncate(int fd, off_t length) {
  if (failing("ftruncate")) {
    errno = EIO;
    return -1;
  }
  return next<int (*)(int, off_t)>("ftruncate")(fd, length);
}

// What ftruncate is called as where file offsets are 64-bit by request.
extern "C" int ftruncate64(int fd, off64_t length) {
  if (failing("ftruncate")) {
    errno = EIO;
    return -1;
  }
  return next<int (*)(int, off64_t)>("ftruncate64")(fd, length);
}

extern "C" dirent* readdir(DIR* stream) {
  if (failing("readdir")) {
    errno = EIO;
    return nullptr;
  }
  return next<dirent* (*)(DIR*)>("readdir")(stream);
}

extern "C" dirent64* readdir64(DIR* stream) {
  if (failing("readdir")) {
    errno = EIO;
    return nullptr;
  }
  return next<dirent64* (*)(DIR*)>("readdir64")(stream);
}

namespace {

using OpenAt = int (*)(int, const char*, int, ...);

// A FIFO about to be opened to write, waiting: another file in its place,
// or ("swap-fifo-for-fifo") another FIFO, nobody's where the process may
// give it, with a reader held open here so that the open does not wait.
void swapFifo(OpenAt open, int directory, const char* path, int flags) {
  struct stat status {};
  const bool forFifo = failing("swap-fifo-for-fifo");
  if ((!failing("swap-fifo") && !forFifo) || (flags & O_ACCMODE) != O_WRONLY || (flags & (O_NONBLOCK | O_CREAT)) != 0 ||
      fstatat(directory, path, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISFIFO(status.st_mode))
    return;
  unlinkat(directory, path, 0);
  if (forFifo) {
    if (mkfifoat(directory, path, 0666) != 0) return;
    if (fchownat(directory, path, 65534, 65534, AT_SYMLINK_NOFOLLOW) != 0) {
      // Not root: the FIFO stays the user's, a new inode all the same.
    }
    open(directory, path, O_RDONLY | O_NONBLOCK, 0);  // the reader, held until the process ends
    return;
  }
  const int made = open(directory, path, O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (made >= 0) close(made);
}

// A history about to be made: made just before, once.
void makeFirst(OpenAt open, int directory, const char* path, int flags) {
  static bool made = false;
  const std::size_t length = std::strlen(path);
  if (made || !failing("made-first") || (flags & (O_CREAT | O_EXCL)) != (O_CREAT | O_EXCL) || length < 6 ||
      std::strcmp(path + length - 6, ".jsonl") != 0)
    return;
  made = true;
  const int fd = open(directory, path, O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd >= 0) close(fd);
}

// Whether fd is a file beside, by the name /proc gives it.
bool besideFile(int fd) {
  char name[4096] = {};
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t length = readlink(self.c_str(), name, sizeof name - 1);
  return length > 0 && std::strstr(name, "/.velto-") != nullptr;
}

bool fstatFails(int fd) {
  static bool failedOnce = false;
  if (failing("fstat-beside") && besideFile(fd)) return true;
  if (failing("fstat-beside-once") && !failedOnce && besideFile(fd)) return failedOnce = true;
  return false;
}

int openAtInterfering(const char* name, int directory, const char* path, int flags, va_list rest) {
  const auto open = next<OpenAt>(name);
  const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(rest, unsigned)) : 0;
  swapFifo(open, directory, path, flags);
  makeFirst(open, directory, path, flags);
  return open(directory, path, flags, mode);
}

}  // namespace

extern "C" int openat(int directory, const char* path, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  const int fd = openAtInterfering("openat", directory, path, flags, rest);
  va_end(rest);
  return fd;
}

extern "C" int openat64(int directory, const char* path, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  const int fd = openAtInterfering("openat64", directory, path, flags, rest);
  va_end(rest);
  return fd;
}

extern "C" int fstat(int fd, struct stat* status) {
  if (fstatFails(fd)) {
    errno = EIO;
    return -1;
  }
  return next<int (*)(int, struct stat*)>("fstat")(fd, status);
}

extern "C" int fstat64(int fd, struct stat64* status) {
  if (fstatFails(fd)) {
    errno = EIO;
    return -1;
  }
  return next<int (*)(int, struct stat64*)>("fstat64")(fd, status);
}

extern "C" int linkat(int fromDirectory, const char* from, int toDirectory, const char* to, int flags) {
  makeFirst(next<OpenAt>("openat"), toDirectory, to, O_CREAT | O_EXCL);
  return next<int (*)(int, const char*, int, const char*, int)>("linkat")(fromDirectory, from, toDirectory, to, flags);
}

extern "C" int flock(int fd, int operation) {
  if (failing("lock-delay") && (operation & LOCK_EX) != 0) std::this_thread::sleep_for(std::chrono::seconds(1));
  return next<int (*)(int, int)>("flock")(fd, operation);
}

extern "C" ssize_t write(int fd, const void* bytes, size_t size) {
  if (failing("beside-write-delay") && besideFile(fd)) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return next<ssize_t (*)(int, const void*, size_t)>("write")(fd, bytes, size);
}
