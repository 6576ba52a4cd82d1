/*
 * Compares the mode and owner of the entry with those of its directory, returning false as soon as
 * one condition fails.
 */
#include "common/shared_directory.h"

#if defined(_WIN32)

bool plantedInSharedDirectory(const std::string&) { return false; }

#else

#include <sys/stat.h>
#include <unistd.h>

#include "common/host_path.h"

bool plantedInSharedDirectory(const std::string& path) {
  struct stat entry;
  struct stat directory;
  // lstat describes a link itself, where stat would describe its target and hide that it is a
  // link.
  if (lstat(path.c_str(), &entry) != 0 || S_ISREG(entry.st_mode)) return false;
  if (stat(directoryOf(path).c_str(), &directory) != 0) return false;
  const bool shared = (directory.st_mode & S_ISVTX) != 0 && (directory.st_mode & S_IWOTH) != 0;
  if (!shared || entry.st_uid == geteuid()) return false;
  // A link may also be the directory owner's, as the kernel allows.
  return !S_ISLNK(entry.st_mode) || entry.st_uid != directory.st_uid;
}

#endif
