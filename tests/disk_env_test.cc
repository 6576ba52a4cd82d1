// The host's file system through DiskEnv: a log read in blocks while the
// host changes it, and a file opened to be replaced.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/env.h"
#include "common/line_reader.h"
#include "common/memory_env.h"
#include "tests/numbered_lines.h"
#include "tests/temp_dir.h"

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

// A file opened to be replaced keeps its bytes until it is emptied; given
// up, it is left as it was, and is gone again when the opening made it.
TEST(DiskEnv, AFileOpenedToBeReplacedKeepsItsBytesUntilEmptied) {
  TempDir dir;
  DiskEnv env;
  const std::filesystem::path old = dir.write("old", "old bytes\r\n");
  env.openToReplace(old.string())->keepOld();
  EXPECT_EQ(dir.read("old"), "old bytes\r\n");

  const std::unique_ptr<ReplaceableFile> replaced = env.openToReplace(old.string());
  ASSERT_NE(replaced, nullptr);
  EXPECT_EQ(dir.read("old"), "old bytes\r\n");
  EXPECT_TRUE(replaced->empty());
  EXPECT_TRUE(finishFile(*replaced, "new"));
  EXPECT_EQ(dir.read("old"), "new");

  const std::filesystem::path fresh = dir.path() / "fresh";
  env.openToReplace(fresh.string())->keepOld();
  EXPECT_FALSE(std::filesystem::exists(fresh));
  EXPECT_EQ(env.openToReplace((dir.path() / "no-such-dir" / "file").string()), nullptr);
}

#if !defined(_WIN32)
// A link of that name is written through, not replaced, as a plain write
// would; a link to no file makes its target.
TEST(DiskEnv, AFileReplacedThroughALinkIsItsTarget) {
  TempDir dir;
  DiskEnv env;
  const std::filesystem::path target = dir.write("target", "old");
  const std::filesystem::path link = dir.path() / "link";
  std::filesystem::create_symlink(target, link);
  const std::unique_ptr<ReplaceableFile> replaced = env.openToReplace(link.string());
  ASSERT_NE(replaced, nullptr);
  EXPECT_TRUE(replaced->empty());
  EXPECT_TRUE(finishFile(*replaced, "new"));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(dir.read("target"), "new");

  const std::filesystem::path dangling = dir.path() / "dangling";
  std::filesystem::create_symlink(dir.path() / "made", dangling);
  const std::unique_ptr<ReplaceableFile> made = env.openToReplace(dangling.string());
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->empty() && finishFile(*made, "made"));
  EXPECT_EQ(dir.read("made"), "made");
}
#endif

}  // namespace
