// The host's file system through DiskEnv: a log read in blocks while the
// host changes it, a file replaced whole, and the same operations in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "common/file/env.h"
#include "common/file/host_path.h"
#include "common/file/line_reader.h"
#include "common/file/memory_env.h"
#include "common/file/trust.h"
#include "tests/numbered_lines.h"
#include "tests/temp_dir.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Lines = std::vector<std::string>;
constexpr std::size_t kBlock = 64 * 1024;

// Every line of the reader to its end, with the empty text of the read that
// found it.
Lines readRest(LineReader& reader, Lines lines = {}) {
  while (!reader.atEnd() && !reader.readError()) lines.emplace_back(reader.readLine());
  EXPECT_FALSE(reader.readError());
  return lines;
}

Lines linesOf(const std::string& bytes) {
  LineReader reader(1000, LineReader::LongLine::skipRest, kBlock);
  EXPECT_TRUE(reader.open(fileOf(bytes)));
  return readRest(reader);
}

TEST(DiskEnv, AFileThatShrinksWhileItIsReadEndsWhereItEnds) {
  TempDir dir;
  const std::string bytes = numberedLines(4 * kBlock);
  const std::filesystem::path path = dir.write("Line1.Log", bytes);
  const std::unique_ptr<Env> env = makeDiskEnv();
  LineReader reader(1000, LineReader::LongLine::skipRest, kBlock);
  ASSERT_TRUE(reader.open(env->openForRead(path.string()).file));
  Lines lines{std::string(reader.readLine())};
  // Cut in the middle of a line, two blocks on, while the first is read.
  const std::size_t shrunkTo = 2 * kBlock + 100;
  std::filesystem::resize_file(path, shrunkTo);
  EXPECT_EQ(readRest(reader, lines), linesOf(bytes.substr(0, shrunkTo)));
}

TEST(DiskEnv, AFileThatGrowsWhileItIsReadIsReadToItsNewEnd) {
  TempDir dir;
  const std::string bytes = numberedLines(2 * kBlock + 5000);
  const std::size_t first = kBlock + kBlock / 2;
  const std::filesystem::path path = dir.write("Line1.Log", bytes.substr(0, first));
  const std::unique_ptr<Env> env = makeDiskEnv();
  LineReader reader(1000, LineReader::LongLine::skipRest, kBlock);
  ASSERT_TRUE(reader.open(env->openForRead(path.string()).file));
  Lines lines{std::string(reader.readLine())};
  std::ofstream(path, std::ios::binary | std::ios::app)
      .write(bytes.data() + first, static_cast<std::streamsize>(bytes.size() - first));
  EXPECT_EQ(readRest(reader, lines), linesOf(bytes));
}

// What a sequence of file operations leaves: each one's result and, at the
// end, every entry of the directory with what a file holds.  Run on the disk
// and in memory, it shows that the test double keeps the disk's contract.
std::vector<std::string> exercise(Env& env, const std::string& root,
                                  const std::function<std::vector<std::string>()>& fileNames) {
  std::vector<std::string> seen;
  const auto note = [&seen](const std::string& step, bool result) { seen.push_back(step + (result ? ": yes" : ": no")); };
  const auto replace = [&](const std::string& name, std::string_view bytes, bool commit) {
    Opened<ReplacementFile> opened = env.openToReplace(root + "/" + name);
    note("open to replace " + name, opened.file != nullptr);
    if (opened.file != nullptr && commit) note("commit " + name, opened.file->commit(bytes));
  };
  replace("old", "old bytes, longer than the new", true);
  replace("old", "new", true);           // replaced whole
  replace("kept", "old bytes", true);
  replace("kept", "unused", false);      // dropped: the old bytes stay
  replace("never", "unused", false);     // dropped: no file where there was none
  replace("no-such-dir/file", "x", true);
  replace("dir", "x", true);             // a directory in the way
  {
    // Two at once, in one directory: each takes a name beside of its own.
    Opened<ReplacementFile> first = env.openToReplace(root + "/first");
    Opened<ReplacementFile> second = env.openToReplace(root + "/second");
    note("two at once", first.file && second.file && second.file->commit("2") && first.file->commit("1"));
  }
  std::vector<std::string> names = fileNames();
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    std::string bytes = "(unreadable)";
    if (const Opened<ReadableFile> opened = env.openForRead(root + "/" + name); opened.file) {
      char buffer[256];
      const std::optional<std::size_t> got = opened.file->read(buffer, sizeof buffer);
      if (got) bytes.assign(buffer, *got);
    }
    seen.push_back(name + " holds " + bytes);
  }
  return seen;
}

TEST(DiskEnv, TheMemoryEnvKeepsTheDisksContract) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "dir");
  const std::unique_ptr<Env> disk = makeDiskEnv();
  MemoryEnv memory(dir.path().string());
  memory.addDirectory((dir.path() / "dir").string());
  const std::vector<std::string> onDisk = exercise(*disk, dir.path().string(), [&dir] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
      if (!entry.is_directory()) names.push_back(std::filesystem::relative(entry.path(), dir.path()).string());
    return names;
  });
  const std::vector<std::string> inMemory = exercise(memory, dir.path().string(), [&] {
    std::vector<std::string> names;
    for (const std::string& path : memory.filePaths()) names.push_back(path.substr(dir.path().string().size() + 1));
    return names;
  });
  EXPECT_EQ(inMemory, onDisk);
  EXPECT_NE(std::find(onDisk.begin(), onDisk.end(), "old holds new"), onDisk.end());
  EXPECT_NE(std::find(onDisk.begin(), onDisk.end(), "first holds 1"), onDisk.end());
}

// Both trees find a name in any case alike: the exact name, else the first
// match in byte order, wherever the directory lists it.
TEST(DiskEnv, TheMemoryEnvFindsTheNamesTheDiskFinds) {
  TempDir dir;
  MemoryEnv memory(dir.path().string());
  for (const char* name : {"line1.LOG", "LINE1.log", "Line1.loG", "other"}) {
    dir.write(name, "");
    memory.addFile((dir.path() / name).string(), "");
  }
  const std::unique_ptr<Env> disk = makeDiskEnv();
  const NameLookup onDisk = disk->findIgnoringCase(dir.path().string(), "Line1.Log");
  const NameLookup inMemory = memory.findIgnoringCase(dir.path().string(), "Line1.Log");
  EXPECT_EQ(onDisk.name, "LINE1.log");
  EXPECT_EQ(inMemory.name, onDisk.name);
}

// The file beside is private from its first moment and gets its mode only
// when whole: the old file's, or for a new file 0666 less the umask.
TEST(DiskEnv, AFileBesideIsPrivateUntilItTakesItsPlace) {
  TempDir dir;
  const std::unique_ptr<Env> env = makeDiskEnv();
  dir.write("old.txt", "old");
  std::filesystem::permissions(dir.path() / "old.txt", static_cast<std::filesystem::perms>(0640));
  const mode_t mask = umask(022);
  for (const char* name : {"old.txt", "new.txt"}) {
    SCOPED_TRACE(name);
    Opened<ReplacementFile> opened = env->openToReplace((dir.path() / name).string());
    ASSERT_NE(opened.file, nullptr) << opened.reason;
    ASSERT_TRUE(opened.file->append("secret words"));
    struct stat status {};
    const std::string beside = ".velto-" + std::to_string(getpid()) + "-0.tmp";
    ASSERT_EQ(stat((dir.path() / beside).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    ASSERT_TRUE(opened.file->commit("")) << opened.file->failure();
    ASSERT_EQ(stat((dir.path() / name).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, std::string(name) == "old.txt" ? 0640u : 0644u);
  }
  umask(mask);
}

// Replacing a file a bounded name beside, whatever the target's own name;
// a name beside already taken is skipped, never written through.
TEST(DiskEnv, AReplacementTakesAShortFreeNameBeside) {
  TempDir dir;
  const std::unique_ptr<Env> env = makeDiskEnv();
  const std::string longName(250, 'n');
  dir.write(longName, "old");
  const std::string pid = std::to_string(getpid());
  for (int n = 0; n < 90; ++n) dir.write(".velto-" + pid + "-" + std::to_string(n) + ".tmp", "planted");
  std::filesystem::create_symlink(dir.path() / "victim", dir.path() / (".velto-" + pid + "-90.tmp"));
  Opened<ReplacementFile> opened = env->openToReplace((dir.path() / longName).string());
  ASSERT_NE(opened.file, nullptr) << opened.reason;
  EXPECT_EQ(dir.read(longName), "old");
  EXPECT_TRUE(std::filesystem::exists(dir.path() / (".velto-" + pid + "-91.tmp")));
  ASSERT_TRUE(opened.file->commit("new")) << opened.file->failure();
  EXPECT_EQ(dir.read(longName), "new");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "victim"));
  EXPECT_EQ(dir.read(".velto-" + pid + "-0.tmp"), "planted");  // another run's, for all this one knows
}

// A file beside that a killed run left is removed by the next replacement
// in its directory, once that run is gone; a live run's is left alone.
TEST(DiskEnv, AFileBesideOfARunThatIsGoneIsRemoved) {
  TempDir dir;
  const pid_t child = fork();
  if (child == 0) _exit(0);
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  const std::string gone = ".velto-" + std::to_string(child) + "-0.tmp";
  const std::string alive = ".velto-" + std::to_string(getppid()) + "-0.tmp";
  dir.write(gone, "left by a killed run");
  dir.write(alive, "a live run's");
  const std::unique_ptr<Env> env = makeDiskEnv();
  Opened<ReplacementFile> opened = env->openToReplace((dir.path() / "file").string());
  ASSERT_NE(opened.file, nullptr) << opened.reason;
  EXPECT_FALSE(std::filesystem::exists(dir.path() / gone));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / alive));
  EXPECT_TRUE(opened.file->commit("made"));
}

// A link of that name is followed: its target is replaced, in whatever
// directory it stands, and the link stays a link; a link to no file makes
// its target only when committed.  Nothing else is left in either directory.
// A chain of 40 links is followed, as the kernel follows it; 41 are a loop.
TEST(DiskEnv, AFileReplacedThroughALinkIsItsTarget) {
  TempDir dir;
  const std::unique_ptr<Env> env = makeDiskEnv();
  const std::filesystem::path target = dir.write("other/target", "old");
  const std::filesystem::path link = dir.path() / "work" / "link";
  std::filesystem::create_directory(link.parent_path());
  std::filesystem::create_symlink("../other/target", link);
  Opened<ReplacementFile> throughLink = env->openToReplace(link.string());
  ASSERT_NE(throughLink.file, nullptr) << throughLink.reason;
  ASSERT_TRUE(throughLink.file->commit("new"));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(dir.read("other/target"), "new");

  const std::filesystem::path dangling = dir.path() / "work" / "dangling";
  std::filesystem::create_symlink(dir.path() / "other" / "made", dangling);
  env->openToReplace(dangling.string()).file.reset();
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "other" / "made"));
  Opened<ReplacementFile> made = env->openToReplace(dangling.string());
  ASSERT_NE(made.file, nullptr) << made.reason;
  ASSERT_TRUE(made.file->commit("made"));
  EXPECT_EQ(dir.read("other/made"), "made");

  const auto entries = [](const std::filesystem::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  };
  EXPECT_EQ(entries(dir.path() / "other"), (std::vector<std::string>{"made", "target"}));
  EXPECT_EQ(entries(dir.path() / "work"), (std::vector<std::string>{"dangling", "link"}));

  std::filesystem::create_symlink("loop", dir.path() / "loop");
  EXPECT_EQ(env->openToReplace((dir.path() / "loop").string()).file, nullptr);

  std::filesystem::create_directory(dir.path() / "chain");
  dir.write("chain/end", "old");
  std::string previous = "end";
  for (int n = 1; n <= 41; ++n) {
    const std::string name = "hop" + std::to_string(n);
    std::filesystem::create_symlink(previous, dir.path() / "chain" / name);
    previous = name;
  }
  Opened<ReplacementFile> forty = env->openToReplace((dir.path() / "chain" / "hop40").string());
  ASSERT_NE(forty.file, nullptr) << forty.reason;
  EXPECT_TRUE(forty.file->commit("new"));
  EXPECT_EQ(dir.read("chain/end"), "new");
  EXPECT_EQ(env->openToReplace((dir.path() / "chain" / "hop41").string()).file, nullptr);
}

// The new file takes the old one's permission bits; a new one gets 0666
// less the umask.  A device is written in place; one that fails the write
// fails the commit, with the host's reason.
TEST(DiskEnv, AReplacedFileKeepsItsModeAndADeviceIsWrittenInPlace) {
  TempDir dir;
  const std::unique_ptr<Env> env = makeDiskEnv();
  const auto commit = [&env](const std::string& path, std::string_view bytes) {
    Opened<ReplacementFile> opened = env->openToReplace(path);
    if (opened.file == nullptr) return "open: " + opened.reason;
    return opened.file->commit(bytes) ? std::string("done") : "commit: " + opened.file->failure();
  };
  const std::filesystem::path old = dir.write("old", "old");
  std::filesystem::permissions(old, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                        std::filesystem::perms::group_read);
  EXPECT_EQ(commit(old.string(), "new"), "done");
  EXPECT_EQ(std::filesystem::status(old).permissions(), std::filesystem::perms::owner_read |
                                                             std::filesystem::perms::owner_write |
                                                             std::filesystem::perms::group_read);
  const mode_t mask = umask(022);
  EXPECT_EQ(commit((dir.path() / "fresh").string(), "new"), "done");
  umask(mask);
  EXPECT_EQ(std::filesystem::status(dir.path() / "fresh").permissions(),
            static_cast<std::filesystem::perms>(0644));

  std::filesystem::create_symlink("/dev/null", dir.path() / "null");
  EXPECT_EQ(commit((dir.path() / "null").string(), "into nothing"), "done");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "null"));
  if (std::filesystem::exists("/dev/full")) {
    EXPECT_EQ(commit("/dev/full", "no room"), "commit: No space left on device");
  }
  EXPECT_EQ(commit((dir.path() / "missing" / "file").string(), "x"), "open: No such file or directory");
  EXPECT_EQ(commit(dir.path().string(), "x"), "open: Is a directory");
}

// The trust rule applies in memory as on the disk, to every entry on the
// way to a file and to the file: in a shared directory another user's
// folder or second name of a file is refused for reading, replacing and
// adding to alike; root's folder, the user's own, and anything outside a
// shared directory are taken.
TEST(MemoryEnv, AppliesTheTrustRuleToEveryEntryOnTheWay) {
  MemoryEnv env("/tmp/work");
  env.runAs(1000);
  env.share("/tmp");
  env.setOwner("/tmp/work", 1000);
  const struct {
    const char* file;
    unsigned folderOwner;  // of the file's folder
    std::uint64_t links;
    bool refused;
  } cases[] = {
      {"/tmp/work/mine", 1000, 1, false},
      {"/tmp/theirs/file", 2000, 1, true},
      {"/tmp/roots/file", 0, 1, false},
      {"/tmp/work/theirs/file", 2000, 1, false},  // not in a shared directory
      {"/tmp/linked", 0, 2, true},
      {"/tmp/work/linked", 1000, 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    env.addFile(c.file, "old");
    env.setLinks(c.file, c.links);
    if (directoryOf(c.file) != "/tmp") env.setOwner(directoryOf(c.file), c.folderOwner);
    const std::string expected = c.refused ? kRefusedReason : "";
    EXPECT_EQ(env.openForRead(c.file).reason, expected);
    EXPECT_EQ(env.openToReplace(c.file).reason, expected);
    EXPECT_EQ(env.openToAppend(c.file).reason, expected);
    EXPECT_EQ(env.entryStatus(c.file, false).lookup == Lookup::refused,
              c.refused && c.links == 1);
  }

  // Another user's drive in a shared directory is found, and refused when
  // its log is opened.
  env.share("/tmp/work");
  env.addFile("/tmp/work/Velto/LogFiles/Line1.Log", "a log");
  env.setOwner("/tmp/work/Velto", 2000);
  const std::optional<std::string> log = env.hostDrivePath("\\Velto\\LogFiles\\Line1.Log");
  ASSERT_EQ(log, "./Velto/LogFiles/Line1.Log");
  EXPECT_EQ(env.openForRead(*log).reason, kRefusedReason);
  env.setOwner("/tmp/work/Velto", 1000);
  EXPECT_NE(env.openForRead(*log).file, nullptr);
}

}  // namespace
