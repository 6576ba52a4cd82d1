/*
 * Keeps a whole directory tree in memory, keyed by absolute path, and serves file operations from
 * it, with failures and changes that can be made to strike at a chosen moment. Public operations
 * first bring a path to one plain form. The open files hold that path and a reference to the
 * environment, not the node, so each call sees the tree as it stands then, and the environment
 * must outlive them. The operations a program makes pass through one shared counter, which decides
 * whether this one fails.
 */
#include "common/memory_env.h"

#include <algorithm>
#include <utility>

#include "common/ascii_case.h"
#include "common/host_path.h"

namespace {

class StringFile : public ReadableFile {
 public:
  explicit StringFile(std::string bytes) : bytes_(std::move(bytes)) {}

  std::optional<std::size_t> read(char* buffer, std::size_t size) override {
    // offset_ never passes the size, so the subtraction cannot wrap; at the end it gives 0 bytes,
    // which means end of file.
    const std::size_t got = std::min(size, bytes_.size() - offset_);
    std::copy_n(bytes_.data() + offset_, got, buffer);
    offset_ += got;
    return got;
  }
  bool rewind() override {
    offset_ = 0;
    return true;
  }

 private:
  const std::string bytes_;
  std::size_t offset_ = 0;
};

}  // namespace

std::unique_ptr<ReadableFile> fileOf(std::string bytes) { return std::make_unique<StringFile>(std::move(bytes)); }

// Reads a file's bytes as they stand at each read; a directory's reads fail,
// as they do on a POSIX system.
class MemoryEnv::Reader : public ReadableFile {
 public:
  Reader(MemoryEnv& env, std::string path) : env_(env), path_(std::move(path)) {}

  std::optional<std::size_t> read(char* buffer, std::size_t size) override {
    if (env_.failsNow(Op::read, path_)) return std::nullopt;
    // Must come before the node is looked up: the change may alter the bytes that this very read
    // returns.
    env_.changeIfDue(path_, offset_);
    const Node* node = env_.find(path_);
    if (node == nullptr || node->directory) return std::nullopt;
    // The file may have shrunk below offset_ since the last read; without this test the
    // subtraction below would wrap.
    if (offset_ >= node->bytes.size()) return 0;
    const std::size_t got = std::min(size, node->bytes.size() - offset_);
    std::copy_n(node->bytes.data() + offset_, got, buffer);
    offset_ += got;
    return got;
  }

  bool rewind() override {
    if (env_.failsNow(Op::rewind, path_)) return false;
    offset_ = 0;
    return true;
  }

 private:
  MemoryEnv& env_;
  const std::string path_;
  std::size_t offset_ = 0;
};

// Appends to a file of the tree.
class MemoryEnv::Writer : public WritableFile {
 public:
  Writer(MemoryEnv& env, std::string path) : env_(env), path_(std::move(path)) {}

  bool append(std::string_view bytes) override {
    return !env_.failsNow(Op::append, path_) && env_.store(path_, path_, bytes);
  }
  bool flush() override { return !env_.failsNow(Op::flush, path_); }
  bool close() override { return !env_.failsNow(Op::close, path_); }

 private:
  MemoryEnv& env_;
  const std::string path_;
};

// Writes the file beside and renames it over the target; the file beside
// goes when that fails or the replacement ends uncommitted.
class MemoryEnv::Replacement : public ReplacementFile {
 public:
  Replacement(MemoryEnv& env, std::string target, std::string beside)
      : env_(env), target_(std::move(target)), beside_(std::move(beside)) {}
  ~Replacement() override {
    if (!committed_) env_.nodes_.erase(beside_);
  }

  // Failures and the size limit go by the target's path, though the bytes go into the file beside.
  // Close is counted even after a failed append or flush, while flush is skipped after a failed
  // append. A second commit fails, since the file beside is gone by then.
  bool commit(std::string_view bytes) override {
    const bool written = !env_.failsNow(Op::append, target_) && env_.store(beside_, target_, bytes) &&
                         !env_.failsNow(Op::flush, target_);
    const bool closed = !env_.failsNow(Op::close, target_);
    // Checked again here because the target may have become a directory since the replacement was
    // opened.
    if (!written || !closed || env_.failsNow(Op::rename, target_) || !env_.writable(target_)) return false;
    env_.nodes_[target_] = std::move(env_.nodes_.at(beside_));
    env_.nodes_.erase(beside_);
    committed_ = true;
    return true;
  }

 private:
  MemoryEnv& env_;
  const std::string target_;
  const std::string beside_;
  bool committed_ = false;
};

// current_ starts as the root because absolute() reads it to resolve a relative argument: "work"
// becomes "/work". The root node goes in first, as it is what ends addDirectory's climb.
MemoryEnv::MemoryEnv(const std::string& currentDirectory) : current_("/") {
  nodes_["/"] = Node{true, {}};
  current_ = absolute(currentDirectory);
  addDirectory(current_);
}

void MemoryEnv::addDirectory(const std::string& path) {
  // Climbs from the path to the nearest ancestor that exists, adding each missing one: "/a/b" in
  // an empty tree adds "/a/b", then "/a", and stops at "/".
  for (std::string dir = absolute(path); nodes_.find(dir) == nodes_.end(); dir = parentDirectory(dir))
    nodes_[dir] = Node{true, {}};
}

void MemoryEnv::addFile(const std::string& path, std::string_view bytes) {
  const std::string file = absolute(path);
  addDirectory(parentDirectory(file));
  nodes_[file] = Node{false, std::string(bytes)};
}

// The view points into the tree's own bytes, so it holds only until that file is changed or
// removed. The call is not counted as an operation.
std::optional<std::string_view> MemoryEnv::contents(const std::string& path) const {
  const auto node = nodes_.find(absolute(path));
  if (node == nodes_.end() || node->second.directory) return std::nullopt;
  return std::string_view(node->second.bytes);
}

// In byte order; the file beside of a replacement still open is listed too.
std::vector<std::string> MemoryEnv::filePaths() const {
  std::vector<std::string> paths;
  for (const auto& [path, node] : nodes_)
    if (!node.directory) paths.push_back(path);
  return paths;
}

std::unique_ptr<ReadableFile> MemoryEnv::openForRead(const std::string& path) {
  const std::string file = absolute(path);
  // failsNow comes first so that the attempt is counted even when the file is absent. A directory
  // opens, and fails at its first read.
  if (failsNow(Op::openForRead, file) || find(file) == nullptr) return nullptr;
  return std::make_unique<Reader>(*this, file);
}

std::unique_ptr<WritableFile> MemoryEnv::createForWrite(const std::string& path) {
  const std::string file = absolute(path);
  if (failsNow(Op::createForWrite, file) || !writable(file)) return nullptr;
  nodes_[file] = Node{false, {}};
  return std::make_unique<Writer>(*this, file);
}

std::unique_ptr<ReplacementFile> MemoryEnv::openToReplace(const std::string& path) {
  const std::string file = absolute(path);
  if (failsNow(Op::openToReplace, file) || !writable(file)) return nullptr;
  const std::string directory = parentDirectory(file);
  // "/logs/a.txt" gives "/logs/.a.txt.new"; the root's own slash is left out, so "/a.txt" gives
  // "/.a.txt.new" and not a double slash.
  std::string beside = (directory == "/" ? "" : directory) + "/." + file.substr(file.find_last_of('/') + 1) + ".new";
  while (find(beside) != nullptr) beside += "~";  // taken: another name, as the disk's would be
  nodes_[beside] = Node{false, {}};
  return std::make_unique<Replacement>(*this, file, std::move(beside));
}

bool MemoryEnv::writable(const std::string& path) {
  const Node* parent = find(parentDirectory(path));
  const Node* existing = find(path);
  return parent != nullptr && parent->directory && (existing == nullptr || !existing->directory);
}

// Appends to path under the size limit set for fullPath; the two differ only for a replacement.
bool MemoryEnv::store(const std::string& path, const std::string& fullPath, std::string_view bytes) {
  Node* node = find(path);
  if (node == nullptr || node->directory) return false;
  const auto full = fullAt_.find(fullPath);
  if (full != fullAt_.end() && node->bytes.size() + bytes.size() > full->second) {
    // As on a full disk, what fits stays: with a limit of 10 and 8 bytes held, 5 more store 2 and
    // return false. The min keeps a file already over its limit from wrapping the count.
    node->bytes.append(bytes.substr(0, full->second - std::min(full->second, node->bytes.size())));
    return false;
  }
  node->bytes.append(bytes);
  return true;
}

EntryStatus MemoryEnv::entryStatus(const std::string& path, bool) {
  const std::string entry = absolute(path);
  if (failsNow(Op::entryStatus, entry)) return {Lookup::failed};
  const auto node = nodes_.find(entry);
  if (node == nodes_.end()) return {};
  EntryStatus found;
  found.lookup = Lookup::found;
  // Made from the plain path, so "/.." and "/" get the same inode, by which driveRoot knows that
  // it has reached the root.
  found.inode = std::hash<std::string>{}(entry);
  return found;
}

NameLookup MemoryEnv::findIgnoringCase(const std::string& directory, std::string_view name) {
  const std::string dir = absolute(directory);
  if (failsNow(Op::findIgnoringCase, dir)) return {Lookup::failed, {}};
  const Node* node = find(dir);
  if (node == nullptr || !node->directory) return {};
  const std::string prefix = dir == "/" ? dir : dir + "/";
  // The tree is in byte order: the first match is the best.
  for (auto it = nodes_.upper_bound(prefix); it != nodes_.end() && it->first.starts_with(prefix); ++it) {
    const std::string_view entry = std::string_view(it->first).substr(prefix.size());
    // A further slash marks an entry of a subdirectory, which the prefix also covers.
    if (entry.find('/') == std::string_view::npos && sameIgnoringCase(entry, name)) return {Lookup::found, std::string(entry)};
  }
  return {};
}

// Has a side effect: each call moves the count on, and only the one that reaches failing_ fails.
// Adding, dropping or reordering calls, also behind && or ||, shifts which operation that is.
bool MemoryEnv::failsNow(Op op, const std::string& path) {
  ++count_;
  if (recording_) log_.push_back({op, path});
  return count_ == failing_;
}

void MemoryEnv::changeIfDue(const std::string& path, std::size_t offset) {
  // Counted per path over all its readers, from 1, including reads at the end of the file; a read
  // that failsNow stopped does not get here.
  const std::size_t read = ++reads_[path];
  const auto change = changes_.find(path);
  Node* const node = find(path);
  if (change == changes_.end() || change->second.beforeRead != read || node == nullptr || node->directory) return;
  change->second.change(node->bytes, offset);
}

// With the current directory "/work", "../a//./b" becomes "/a/b". The root is held as an empty
// text until the return, so each part can simply add a slash and its name.
std::string MemoryEnv::absolute(const std::string& path) const {
  std::string plain;
  plain.reserve(current_.size() + path.size() + 1);
  const auto take = [&plain](std::string_view part) {
    if (part.empty() || part == ".") return;
    // Cuts from the last slash on; at the root there is none, so ".." stays there.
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
  if (path.empty() || path.front() != '/') takeAll(current_);
  takeAll(path);
  return plain.empty() ? "/" : plain;
}

// Compares the path as it stands, so it must already have the form that absolute() gives.
MemoryEnv::Node* MemoryEnv::find(const std::string& path) {
  const auto node = nodes_.find(path);
  return node == nodes_.end() ? nullptr : &node->second;
}
