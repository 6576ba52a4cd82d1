#include "common/host_path.h"

std::string parentDirectory(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

#if !defined(_WIN32)
#include <optional>
#include <vector>

#include "common/env.h"
#include "common/ascii_case.h"

namespace {

// dir and name joined by a slash.
std::string below(const std::string& dir, std::string_view name) {
  std::string path = dir;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

// The first name in byte order, among the entries of dir, that matches name
// without regard to letter case.
std::optional<std::string> caselessMatch(Env& env, const std::string& dir, std::string_view name) {
  std::optional<std::string> best;
  const std::optional<std::vector<std::string>> entries = env.listDirectory(dir);
  if (!entries) return best;
  for (const std::string& candidate : *entries)
    if (sameIgnoringCase(candidate, name) && (!best || candidate < *best)) best = candidate;
  return best;
}

std::string findEntry(Env& env, const std::string& dir, std::string_view name) {
  if (env.entryExists(below(dir, name))) return below(dir, name);
  if (auto match = caselessMatch(env, dir, name)) return below(dir, *match);
  return below(dir, name);
}

std::string driveRoot(Env& env, std::string_view firstComponent) {
  const std::optional<std::string> current = env.currentDirectory();
  if (!current || current->empty() || current->front() != '/') return "/";
  for (std::string dir = *current;; dir = parentDirectory(dir)) {
    if (env.entryExists(below(dir, firstComponent)) || caselessMatch(env, dir, firstComponent)) return dir;
    if (dir == "/") return dir;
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

std::string hostDrivePath(Env& env, std::string_view drivePath) {
  const std::vector<std::string_view> parts = components(drivePath);
  if (parts.empty()) return "/";
  std::string path = driveRoot(env, parts.front());
  for (std::string_view part : parts) path = findEntry(env, path, part);
  return path;
}

std::string hostLocalFile(Env& env, std::string_view name) {
  if (env.entryExists(std::string(name))) return std::string(name);
  if (auto match = caselessMatch(env, ".", name)) return *match;
  return std::string(name);
}

#else

std::string hostDrivePath(Env&, std::string_view drivePath) { return std::string(drivePath); }
std::string hostLocalFile(Env&, std::string_view name) { return std::string(name); }

#endif
