#include "common/host_path.h"

#include <optional>
#include <system_error>
#include <vector>

#if !defined(_WIN32)
#include <filesystem>

namespace fs = std::filesystem;

namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  return true;
}

bool hasEntry(const fs::path& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

// The first name in byte order, among the entries of dir, that matches name
// without regard to letter case.
std::optional<std::string> caselessMatch(const fs::path& dir, std::string_view name) {
  std::optional<std::string> best;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string candidate = it->path().filename().string();
    if (sameIgnoringCase(candidate, name) && (!best || candidate < *best)) best = std::move(candidate);
  }
  return best;
}

fs::path findEntry(const fs::path& dir, std::string_view name) {
  if (hasEntry(dir / name)) return dir / name;
  if (auto match = caselessMatch(dir, name)) return dir / *match;
  return dir / name;
}

fs::path driveRoot(std::string_view firstComponent) {
  std::error_code ec;
  fs::path dir = fs::current_path(ec);
  if (ec) return "/";
  for (;;) {
    if (hasEntry(dir / firstComponent) || caselessMatch(dir, firstComponent)) return dir;
    if (dir == dir.root_path() || dir.parent_path() == dir) return "/";
    dir = dir.parent_path();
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

std::string hostDrivePath(std::string_view drivePath) {
  const std::vector<std::string_view> parts = components(drivePath);
  if (parts.empty()) return "/";
  fs::path path = driveRoot(parts.front());
  for (std::string_view part : parts) path = findEntry(path, part);
  return path.string();
}

std::string hostLocalFile(std::string_view name) {
  if (hasEntry(name)) return std::string(name);
  if (auto match = caselessMatch(".", name)) return *match;
  return std::string(name);
}

#else

std::string hostDrivePath(std::string_view drivePath) { return std::string(drivePath); }
std::string hostLocalFile(std::string_view name) { return std::string(name); }

#endif
