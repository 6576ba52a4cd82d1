// The host's file system through DiskEnv: a log read in blocks while the
// host changes it, a file replaced whole, and the same operations in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "common/env.h"
#include "common/line_reader.h"
#include "common/memory_env.h"
#include "tests/numbered_lines.h"
#include "tests/temp_dir.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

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
  DiskEnv env;
  LineReader reader(1000, LineReader::LongLine::skipRest, kBlock);
  ASSERT_TRUE(reader.open(env.openForRead(path.string())));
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
  DiskEnv env;
  LineReader reader(1000, LineReader::LongLine::skipRest, kBlock);
  ASSERT_TRUE(reader.open(env.openForRead(path.string())));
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
  const auto create = [&](const std::string& name, std::string_view bytes) {
    const std::unique_ptr<WritableFile> file = env.createForWrite(root + "/" + name);
    note("create " + name, file != nullptr && finishFile(*file, bytes));
  };
  const auto replace = [&](const std::string& name, std::string_view bytes, bool commit) {
    std::unique_ptr<ReplacementFile> file = env.openToReplace(root + "/" + name);
    note("open to replace " + name, file != nullptr);
    if (file != nullptr && commit) note("commit " + name, file->commit(bytes));
  };
  create("old", "old bytes, longer than the new");
  create("old", "new");                  // an existing file is emptied
  create("replaced", "old bytes");
  replace("replaced", "new", true);      // put in place whole
  create("kept", "old bytes");
  replace("kept", "unused", false);      // dropped: the old bytes stay
  replace("never", "unused", false);     // dropped: no file where there was none
  replace("fresh", "made", true);
  create("no-such-dir/file", "x");
  replace("no-such-dir/file", "x", true);
  create("dir", "x");                    // a directory in the way
  replace("dir", "x", true);
  std::vector<std::string> names = fileNames();
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    std::string bytes = "(unreadable)";
    if (const std::unique_ptr<ReadableFile> file = env.openForRead(root + "/" + name)) {
      char buffer[256];
      const std::optional<std::size_t> got = file->read(buffer, sizeof buffer);
      if (got) bytes.assign(buffer, *got);
    }
    seen.push_back(name + " holds " + bytes);
  }
  return seen;
}

TEST(DiskEnv, TheMemoryEnvKeepsTheDisksContract) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "dir");
  DiskEnv disk;
  MemoryEnv memory(dir.path().string());
  memory.addDirectory((dir.path() / "dir").string());
  const std::vector<std::string> onDisk = exercise(disk, dir.path().string(), [&dir] {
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
  EXPECT_NE(std::find(onDisk.begin(), onDisk.end(), "replaced holds new"), onDisk.end());
}

#if !defined(_WIN32)
// A link of that name is followed: its target is replaced, in whatever
// directory it stands, and the link stays a link; a link to no file makes
// its target only when committed.  Nothing else is left in either directory.
TEST(DiskEnv, AFileReplacedThroughALinkIsItsTarget) {
  TempDir dir;
  DiskEnv env;
  const std::filesystem::path target = dir.write("other/target", "old");
  const std::filesystem::path link = dir.path() / "work" / "link";
  std::filesystem::create_directory(link.parent_path());
  std::filesystem::create_symlink("../other/target", link);
  ASSERT_TRUE(env.openToReplace(link.string())->commit("new"));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(dir.read("other/target"), "new");

  const std::filesystem::path dangling = dir.path() / "work" / "dangling";
  std::filesystem::create_symlink(dir.path() / "other" / "made", dangling);
  env.openToReplace(dangling.string()).reset();
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "other" / "made"));
  ASSERT_TRUE(env.openToReplace(dangling.string())->commit("made"));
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
  EXPECT_EQ(env.openToReplace((dir.path() / "loop").string()), nullptr);
}

// The new file takes the old one's permission bits; a new one gets 0666
// less the umask.  A device is written in place.
TEST(DiskEnv, AReplacedFileKeepsItsModeAndADeviceIsWrittenInPlace) {
  TempDir dir;
  DiskEnv env;
  const std::filesystem::path old = dir.write("old", "old");
  std::filesystem::permissions(old, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                        std::filesystem::perms::group_read);
  ASSERT_TRUE(env.openToReplace(old.string())->commit("new"));
  EXPECT_EQ(std::filesystem::status(old).permissions(), std::filesystem::perms::owner_read |
                                                             std::filesystem::perms::owner_write |
                                                             std::filesystem::perms::group_read);
  const mode_t mask = umask(022);
  ASSERT_TRUE(env.openToReplace((dir.path() / "fresh").string())->commit("new"));
  umask(mask);
  EXPECT_EQ(std::filesystem::status(dir.path() / "fresh").permissions(),
            static_cast<std::filesystem::perms>(0644));

  std::filesystem::create_symlink("/dev/null", dir.path() / "null");
  ASSERT_TRUE(env.openToReplace((dir.path() / "null").string())->commit("into nothing"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "null"));
  if (std::filesystem::exists("/dev/full")) {
    EXPECT_FALSE(env.openToReplace("/dev/full")->commit("no room"));
  }
}
#endif

}  // namespace
