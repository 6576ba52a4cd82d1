/*
 * Keeps a whole file tree as one flat map from absolute path to node, and serves opens, reads,
 * appends, replacements and lookups from it. The open and lookup calls first make the path
 * absolute, then pass failsNow, which numbers the operation and may make it fail, and then
 * refused, which applies the trust rule on the way down the path. The handles they return hold a
 * reference to the tree and a path, not a node, so a later call on a handle sees whatever the tree
 * holds by then. Bytes written through a handle go through store, which enforces the limit of a
 * disk that fills up.
 */
#include "common/file/memory_env.h"

#include <algorithm>
#include <utility>

#include "common/file/beside_name.h"
#include "common/file/trust.h"
#include "common/text/ascii_case.h"

namespace {

class StringFile : public ReadableFile {
 public:
  explicit StringFile(std::string bytes) : bytes_(std::move(bytes)) {}

  std::optional<std::size_t> read(char* buffer, std::size_t size) override {
    // offset_ grows by no more than what is left, so this unsigned subtraction cannot wrap. Five
    // bytes read through a buffer of four come as 4, then 1, then 0, the end of the file.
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
    // Must come before the node is looked at, since the change may lengthen or shorten the bytes
    // this read is to give.
    env_.changeIfDue(path_, offset_);
    const Node* node = env_.find(path_);
    if (node == nullptr || node->directory) return std::nullopt;
    // A file that shrank since the last read can be shorter than offset_; without this test the
    // subtraction below would wrap and the copy would run past the bytes.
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

// Writes the file beside and renames it over the target; the file beside
// goes when that fails or the replacement ends uncommitted.
class MemoryEnv::Replacement : public ReplacementFile {
 public:
  Replacement(MemoryEnv& env, std::string target, std::string beside)
      : env_(env), target_(std::move(target)), beside_(std::move(beside)) {}
  ~Replacement() override {
    if (!committed_) env_.nodes_.erase(beside_);
  }

  bool append(std::string_view bytes) override {
    // A failure sticks: later appends, and the commit, return false at once, keep the first reason
    // and count no operation.
    if (!failure_.empty()) return false;
    if (env_.failsNow(Op::append, target_)) return fail("Input/output error");
    // The bytes go into the file beside, but the limit is the one set for the target, the path a
    // caller of fillUpAt knows.
    return env_.store(beside_, target_, bytes) || fail("No space left on device");
  }

  bool commit(std::string_view bytes) override {
    if (!append(bytes)) return false;
    // The first of the three that fails ends the chain, so the ones after it are neither counted
    // nor logged.
    if (env_.failsNow(Op::flush, target_) || env_.failsNow(Op::close, target_) || env_.failsNow(Op::rename, target_))
      return fail("Input/output error");
    // Looked at again because the tree may have changed since the open: the target may now be a
    // directory, or its parent gone.
    if (const std::string why = env_.unwritable(target_); !why.empty()) return fail(why);
    // The whole node moves, not only its bytes, so the target takes the owner and link count of
    // the file beside and loses those it had.
    env_.nodes_[target_] = std::move(env_.nodes_.at(beside_));
    // The destructor leaves the file beside alone once committed_ is set, so its emptied entry has
    // to go here.
    env_.nodes_.erase(beside_);
    committed_ = true;
    return true;
  }
  std::string failure() const override { return failure_; }
  bool replaced() const override { return committed_; }

 private:
  MemoryEnv& env_;
  const std::string target_;
  const std::string beside_;
  bool committed_ = false;
  std::string failure_;

  bool fail(std::string why) {
    failure_ = std::move(why);
    return false;
  }
};

// Reads the file from its start and adds to its end; the lock is the
// tree's own business, as one run at a time uses it.
class MemoryEnv::Appender : public AppendFile {
 public:
  // The node must exist already, as find is not checked for null; openToAppend makes it first.
  // size_ is initialised from path_, which relies on path_ being declared before it.
  Appender(MemoryEnv& env, std::string path, bool made)
      : env_(env), path_(std::move(path)), size_(env.find(path_)->bytes.size()), made_(made) {}
  ~Appender() override {
    // A file that exists only because of this open goes again unless an append succeeded; one that
    // was there before stays.
    if (made_ && !appended_) env_.nodes_.erase(path_);
  }

  std::uint64_t size() const override { return size_; }
  std::optional<std::size_t> readAt(std::uint64_t offset, char* buffer, std::size_t size) override {
    if (env_.failsNow(Op::read, path_)) return std::nullopt;
    const Node* node = env_.find(path_);
    if (node == nullptr || offset >= node->bytes.size()) return 0;
    const std::size_t got = std::min<std::size_t>(size, node->bytes.size() - static_cast<std::size_t>(offset));
    std::copy_n(node->bytes.data() + offset, got, buffer);
    return got;
  }

  bool append(std::uint64_t keep, std::string_view bytes) override {
    Node* node = env_.find(path_);
    // The part kept is never longer than the file was at the open, so a second append through the
    // same handle writes over what the first one added.
    const std::size_t kept = static_cast<std::size_t>(std::min<std::uint64_t>(keep, size_));
    if (node == nullptr) return fail("No such file or directory");
    node->bytes.resize(kept);
    if (env_.failsNow(Op::append, path_)) return fail("Input/output error");
    if (!env_.store(path_, path_, bytes) || env_.failsNow(Op::flush, path_)) {
      // store may have put in the part that fitted before it failed, and a failed flush comes
      // after all of it; both are cut back to the part kept.
      env_.find(path_)->bytes.resize(kept);
      return fail("No space left on device");
    }
    appended_ = true;
    return true;
  }
  std::string failure() const override { return failure_; }

 private:
  bool fail(std::string why) {
    failure_ = std::move(why);
    return false;
  }

  MemoryEnv& env_;
  const std::string path_;
  const std::uint64_t size_;
  const bool made_;
  bool appended_ = false;
  std::string failure_;
};

MemoryEnv::MemoryEnv(const std::string& currentDirectory) : current_("/") {
  // The root must stand before addDirectory runs, because its climb ends at the first entry that
  // exists.
  nodes_["/"] = Node{true, {}};
  current_ = absolute(currentDirectory);
  addDirectory(current_);
}

void MemoryEnv::addDirectory(const std::string& path) {
  // Climbs from the path towards the root, adding what is missing. With "/a" present, "/a/b/c"
  // adds "/a/b/c", then "/a/b", and stops at "/a".
  for (std::string dir = absolute(path); nodes_.find(dir) == nodes_.end(); dir = directoryOf(dir))
    nodes_[dir] = Node{true, {}, user_};
}

void MemoryEnv::addFile(const std::string& path, std::string_view bytes) {
  const std::string file = absolute(path);
  addDirectory(directoryOf(file));
  nodes_[file] = Node{false, std::string(bytes), user_};
}

std::optional<std::string_view> MemoryEnv::contents(const std::string& path) const {
  const auto node = nodes_.find(absolute(path));
  if (node == nodes_.end() || node->second.directory) return std::nullopt;
  return std::string_view(node->second.bytes);
}

std::vector<std::string> MemoryEnv::filePaths() const {
  std::vector<std::string> paths;
  for (const auto& [path, node] : nodes_)
    if (!node.directory) paths.push_back(path);
  return paths;
}

Opened<ReadableFile> MemoryEnv::openForRead(const std::string& path) {
  const std::string file = absolute(path);
  if (failsNow(Op::openForRead, file)) return {nullptr, "Input/output error"};
  if (refused(file, true)) return {nullptr, kRefusedReason};
  // Only absence is an error here: a directory opens, and its reads then fail.
  if (find(file) == nullptr) return {nullptr, "No such file or directory"};
  return {std::make_unique<Reader>(*this, file), {}};
}

Opened<AppendFile> MemoryEnv::openToAppend(const std::string& path) {
  const std::string file = absolute(path);
  if (failsNow(Op::openToAppend, file)) return {nullptr, "Input/output error"};
  if (refused(file, true, Use::write)) return {nullptr, kRefusedReason};
  if (const std::string why = unwritable(file); !why.empty()) return {nullptr, why};
  // Noted before the entry is made, since afterwards nothing would tell a new file from an old
  // empty one.
  const bool made = find(file) == nullptr;
  if (made) nodes_[file] = Node{false, {}, user_};
  return {std::make_unique<Appender>(*this, file, made), {}};
}

// Walks down from the root, judging each entry together with the directory that holds it. For
// "/a/b" it judges "/a" within "/", then "/a/b" within "/a"; withLast false leaves out the second
// step. The caller's use applies to the last entry alone, the ones above it being judged for
// reading.
bool MemoryEnv::refused(const std::string& path, bool withLast, Use use) {
  std::string directory = "/";
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string entry = slash == std::string::npos ? path : path.substr(0, slash);
    if (entry == directory) return false;  // the root
    if (slash == std::string::npos && !withLast) return false;
    const Node* node = find(entry);
    // A missing entry is not a refusal; the caller finds and reports the absence itself.
    if (node == nullptr) return false;
    const Use entryUse = slash == std::string::npos ? use : Use::read;
    if (!trustedEntry(statusOf(*find(directory), directory), statusOf(*node, entry), user_, entryUse)) return true;
    if (slash == std::string::npos) return false;
    // Only an entry just found becomes the next directory, so the find(directory) above is never
    // null.
    directory = entry;
  }
}

Opened<ReplacementFile> MemoryEnv::openToReplace(const std::string& path) {
  const std::string file = absolute(path);
  if (failsNow(Op::openToReplace, file)) return {nullptr, "Input/output error"};
  if (refused(file, true, Use::write)) return {nullptr, kRefusedReason};
  if (const std::string why = unwritable(file); !why.empty()) return {nullptr, why};
  const std::string directory = directoryOf(file);
  // The first name beside not taken, as the disk's would be.
  std::string beside;
  // The empty name forces the first pass; after that, names are tried until one is free in the
  // tree.
  for (int attempt = 0; beside.empty() || find(beside) != nullptr; ++attempt)
    beside = (directory == "/" ? "" : directory) + "/" + besideName(1, attempt);
  nodes_[beside] = Node{false, {}, user_};
  return {std::make_unique<Replacement>(*this, file, std::move(beside)), {}};
}

std::string MemoryEnv::unwritable(const std::string& path) {
  const Node* parent = find(directoryOf(path));
  const Node* existing = find(path);
  if (parent == nullptr) return "No such file or directory";
  if (!parent->directory) return "Not a directory";
  if (existing != nullptr && existing->directory) return "Is a directory";
  return {};
}

bool MemoryEnv::store(const std::string& path, const std::string& fullPath, std::string_view bytes) {
  Node* node = find(path);
  if (node == nullptr || node->directory) return false;
  const auto full = fullAt_.find(fullPath);
  // With a limit of 10 and 8 bytes held, appending 5 stores 2 and fails, while appending 2 fits
  // exactly. The min keeps the count at 0 when the file is already past its limit.
  if (full != fullAt_.end() && node->bytes.size() + bytes.size() > full->second) {
    node->bytes.append(bytes.substr(0, full->second - std::min(full->second, node->bytes.size())));
    return false;
  }
  node->bytes.append(bytes);
  return true;
}

EntryStatus MemoryEnv::statusOf(const Node& node, const std::string& path) const {
  EntryStatus found;
  found.lookup = Lookup::found;
  found.type = node.directory ? EntryType::directory : EntryType::regular;
  found.owner = node.owner;
  found.links = node.links;
  found.sticky = found.writableByOthers = node.shared;
  found.inode = std::hash<std::string>{}(path);
  return found;
}

EntryStatus MemoryEnv::entryStatus(const std::string& path, bool) {
  const std::string entry = absolute(path);
  if (failsNow(Op::entryStatus, entry)) return {Lookup::failed};
  // The entry itself is not judged, so its status can still be had when the trust rule would
  // refuse it.
  if (refused(entry, false)) return {Lookup::refused};
  const auto node = nodes_.find(entry);
  if (node == nodes_.end()) return {};
  return statusOf(node->second, entry);
}

std::optional<std::string> MemoryEnv::hostDrivePath(std::string_view drivePath) { return walkDrivePath(*this, drivePath); }
std::optional<std::string> MemoryEnv::hostLocalFile(std::string_view name) { return findLocalFile(*this, name); }

// Compares names alone, and neither file need exist. ignoreCase covers the last name only; the
// directories must match to the letter.
bool MemoryEnv::sameFile(const std::string& a, const std::string& b, bool ignoreCase) {
  const std::string first = absolute(a);
  const std::string second = absolute(b);
  if (directoryOf(first) != directoryOf(second)) return false;
  return ignoreCase ? sameIgnoringCase(nameOf(first), nameOf(second)) : first == second;
}

NameLookup MemoryEnv::findIgnoringCase(const std::string& directory, std::string_view name) {
  const std::string dir = absolute(directory);
  if (failsNow(Op::findIgnoringCase, dir)) return {Lookup::failed, {}};
  if (refused(dir, true)) return {Lookup::refused, {}};
  const Node* node = find(dir);
  if (node == nullptr || !node->directory) return {};
  const std::string prefix = dir == "/" ? dir : dir + "/";
  NameLookup best;
  // Paths sharing the prefix stand together in the map's order, so the loop can end at the first
  // without it. They include deeper entries: below "/a", "/a/b/c" leaves "b/c", whose slash rules
  // it out.
  for (auto it = nodes_.upper_bound(prefix); it != nodes_.end() && it->first.starts_with(prefix); ++it) {
    const std::string_view entry = std::string_view(it->first).substr(prefix.size());
    if (entry.find('/') == std::string_view::npos) considerName(entry, name, best);
  }
  return best;
}

bool MemoryEnv::failsNow(Op op, const std::string& path) {
  ++count_;
  if (recording_) log_.push_back({op, path});
  // The count starts at 0 and is raised first, so a failing_ of 0 never matches. Just one
  // operation fails, and those after it go on as usual; an added or moved call of failsNow shifts
  // the numbers of the operations behind it.
  return count_ == failing_;
}

void MemoryEnv::changeIfDue(const std::string& path, std::size_t offset) {
  // Counted by path, not by reader, and whether or not a change is due, so a second reader or a
  // rewind carries the count on.
  const std::size_t read = ++reads_[path];
  const auto change = changes_.find(path);
  Node* const node = find(path);
  if (change == changes_.end() || change->second.beforeRead != read || node == nullptr || node->directory) return;
  change->second.change(node->bytes, offset);
}

std::string MemoryEnv::absolute(const std::string& path) const { return plainPath(current_, path); }

MemoryEnv::Node* MemoryEnv::find(const std::string& path) {
  const auto node = nodes_.find(path);
  return node == nodes_.end() ? nullptr : &node->second;
}
