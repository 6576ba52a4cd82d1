#include "common/host_path.h"

std::string parentDirectory(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

namespace {

// The last separator of a host path, or npos.
std::size_t lastSeparator(const std::string& path) {
#if defined(_WIN32)
  return path.find_last_of("/\\");
#else
  return path.find_last_of('/');
#endif
}

}  // namespace

std::string directoryOf(const std::string& path) {
  const std::size_t slash = lastSeparator(path);
  if (slash == std::string::npos) return ".";
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
  const std::size_t slash = lastSeparator(path);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

#if !defined(_WIN32)
#include <vector>

#include "common/env.h"

namespace {

// dir and name joined by a slash.
std::string below(const std::string& dir, std::string_view name) {
  std::string path = dir;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

// The name of dir's entry that stands for name: its exact name when there is
// one, else the first in byte order that matches it in any letter case.
NameLookup entryNamed(Env& env, const std::string& dir, std::string_view name) {
  const EntryStatus exact = env.entryStatus(below(dir, name));
  if (exact.lookup != Lookup::absent) return {exact.lookup, std::string(name)};
  return env.findIgnoringCase(dir, name);
}

// Whether a drive's entry is one the run may trust: not another user's in a
// directory that everyone may write.
bool trusted(Env& env, const EntryStatus& dir, const EntryStatus& entry) {
  return !dir.shared || entry.owner == 0 || entry.owner == env.user();
}

// The nearest directory upward from the current one that holds an entry
// named like firstComponent, as a relative path ("." first), or the root.
std::optional<std::string> driveRoot(Env& env, std::string_view firstComponent) {
  for (std::string dir = ".";; dir = dir == "." ? ".." : dir + "/..") {
    const EntryStatus here = env.entryStatus(dir, true);
    if (here.lookup != Lookup::found) return std::nullopt;
    const NameLookup entry = entryNamed(env, dir, firstComponent);
    if (entry.lookup == Lookup::failed) return std::nullopt;
    if (entry.lookup == Lookup::found) {
      const EntryStatus status = env.entryStatus(below(dir, entry.name));
      if (status.lookup != Lookup::found || !trusted(env, here, status)) return std::nullopt;
      return dir;
    }
    // The root is its own parent.
    const EntryStatus parent = env.entryStatus(dir + "/..", true);
    if (parent.lookup != Lookup::found) return std::nullopt;
    if (parent.device == here.device && parent.inode == here.inode) return dir;
  }
}

std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    const std::size_t cut = path.find('\\');
    std::string_view part = path.substr(0, cut);
    if (!part.empty()) parts.push_back(part);
    if (cut == std::string_view::npos) break;
    path.remove_prefix(cut + 1);
  }
  return parts;
}

}  // namespace

std::optional<std::string> hostDrivePath(Env& env, std::string_view drivePath) {
  const std::vector<std::string_view> parts = components(drivePath);
  if (parts.empty()) return "/";
  std::optional<std::string> path = driveRoot(env, parts.front());
  for (std::string_view part : parts) {
    if (!path) return std::nullopt;
    const NameLookup entry = entryNamed(env, *path, part);
    if (entry.lookup == Lookup::failed) return std::nullopt;
    path = below(*path, entry.lookup == Lookup::found ? entry.name : std::string(part));
  }
  return path;
}

std::optional<std::string> hostLocalFile(Env& env, std::string_view name) {
  const NameLookup entry = entryNamed(env, ".", name);
  if (entry.lookup == Lookup::failed) return std::nullopt;
  return entry.lookup == Lookup::found ? entry.name : std::string(name);
}

#else

std::optional<std::string> hostDrivePath(Env&, std::string_view drivePath) { return std::string(drivePath); }
std::optional<std::string> hostLocalFile(Env&, std::string_view name) { return std::string(name); }

#endif
