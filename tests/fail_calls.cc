// A library preloaded into a program under test (LD_PRELOAD) that makes one
// C library call fail, as VELTO_FAIL names it: "fsync" (of a regular
// file), "fsync-directory", "renameat", "ftruncate" or "readdir" (a
// directory whose reading fails at once, as on an I/O error).  Every other call,
// and every call when VELTO_FAIL is unset, goes on to the C library.
#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>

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
