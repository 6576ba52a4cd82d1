#include "common/file/host_path.h"

#include <algorithm>
#include <vector>

#include "common/text/ascii_case.h"

std::string plainPath(std::string_view base, std::string_view path) {
  std::string plain;
  plain.reserve(base.size() + path.size() + 1);
  const auto take = [&plain](std::string_view part) {
    if (part.empty() || part == ".") return;
    if (part == "..")
      plain.resize(std::min(plain.size(), plain.find_last_of('/') == std::string::npos ? 0 : plain.find_last_of('/')));
    else
      plain.append("/").append(part);
  };
  const auto takeAll = [&take](std::string_view rest) {
    for (std::size_t slash = rest.find('/'); slash != std::string_view::npos; slash = rest.find('/')) {
      take(rest.substr(0, slash));
      rest.remove_prefix(slash + 1);
    }
    take(rest);
  };
  if (path.empty() || path.front() != '/') takeAll(base);
  takeAll(path);
  return plain.empty() ? "/" : plain;
}

std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void considerName(std::string_view candidate, std::string_view name, NameLookup& best) {
  if (!sameIgnoringCase(candidate, name) || (best.lookup == Lookup::found && candidate >= best.name)) return;
  best.lookup = Lookup::found;
  best.name = candidate;
}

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
  const EntryStatus exact = env.entryStatus(below(dir, name), false);
  if (exact.lookup != Lookup::absent) return {exact.lookup, std::string(name)};
  return env.findIgnoringCase(dir, name);
}

// The same directory: one device and one inode (two
// file systems mounted one in the other may both have a root of inode 1).
bool sameDirectory(const EntryStatus& a, const EntryStatus& b) {
  return a.device == b.device && a.inode == b.inode;
}

// Where the drive is: the nearest directory upward from the current one
// that holds an entry named like firstComponent, as a relative path ("."
// first), or the root when none does (found then false).
struct DriveRoot {
  std::optional<std::string> dir;  // nullopt when a lookup failed
  bool found = false;
};

DriveRoot findDriveRoot(Env& env, std::string_view firstComponent) {
  for (std::string dir = ".";; dir = dir == "." ? ".." : dir + "/..") {
    const EntryStatus here = env.entryStatus(dir, true);
    if (here.lookup != Lookup::found) return {};
    const NameLookup entry = entryNamed(env, dir, firstComponent);
    if (entry.lookup == Lookup::failed) return {};
    // The entry is judged by the trust rule when the path is opened.
    if (entry.lookup == Lookup::found) return {dir, true};
    // The root is its own parent.
    const EntryStatus parent = env.entryStatus(dir + "/..", true);
    if (parent.lookup != Lookup::found) return {};
    if (sameDirectory(parent, here)) return {dir, false};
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

std::optional<std::string> walkDrivePath(Env& env, std::string_view drivePath) {
  const std::vector<std::string_view> parts = components(drivePath);
  if (parts.empty()) return "/";
  std::optional<std::string> path = findDriveRoot(env, parts.front()).dir;
  for (std::string_view part : parts) {
    if (!path) return std::nullopt;
    const NameLookup entry = entryNamed(env, *path, part);
    if (entry.lookup == Lookup::failed) return std::nullopt;
    path = below(*path, entry.lookup == Lookup::found ? entry.name : std::string(part));
  }
  return path;
}

std::optional<std::string> findLocalFile(Env& env, std::string_view name) {
  const NameLookup entry = entryNamed(env, ".", name);
  if (entry.lookup == Lookup::failed) return std::nullopt;
  return entry.lookup == Lookup::found ? entry.name : std::string(name);
}

std::string findMissingOnDrive(Env& env, std::string_view drivePath) {
  const std::vector<std::string_view> parts = components(drivePath);
  if (parts.empty()) return {};
  const DriveRoot root = findDriveRoot(env, parts.front());
  if (!root.dir) return {};
  if (!root.found) return "no " + std::string(parts.front()) + " folder in " + env.shownPath(".") + " or above it";
  std::string path = *root.dir;
  for (std::string_view part : parts) {
    const NameLookup entry = entryNamed(env, path, part);
    if (entry.lookup == Lookup::failed || entry.lookup == Lookup::refused) return {};
    if (entry.lookup == Lookup::absent) return "no " + std::string(part) + " in " + env.shownPath(path);
    path = below(path, entry.name);
  }
  return {};
}
