// A log read in place from the disk while the host changes it: a file that
// shrinks under its view (a rotated log, emptied) ends the reading where it
// now ends, with no bus error; one that grows is read to its new end.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/env.h"
#include "common/line_reader.h"
#include "common/memory_env.h"
#include "tests/temp_dir.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#endif

namespace {

using Lines = std::vector<std::string>;
constexpr std::size_t kWindow = 1024 * 1024;

std::string numberedLines(std::size_t size) {
  std::string bytes;
  for (int i = 0; bytes.size() < size; ++i)
    bytes += "line " + std::to_string(i) + std::string(static_cast<std::size_t>(i * 13 % 70), '.') + "\r\n";
  return bytes;
}

Lines linesOf(std::unique_ptr<ReadableFile> file, LineReader::Access access, Lines lines = {}) {
  LineReader reader(1000, LineReader::LongLine::skipRest, kWindow);
  EXPECT_TRUE(reader.open(std::move(file), access));
  while (!reader.atEnd() && !reader.readError()) lines.emplace_back(reader.readLine());
  EXPECT_FALSE(reader.readError());
  return lines;
}

#if !defined(_WIN32)

TEST(FileMapping, AFileThatShrinksWhileItIsReadInPlaceEndsWhereItEnds) {
  TempDir dir;
  const std::string bytes = numberedLines(4 * kWindow);
  const std::filesystem::path path = dir.write("Line1.Log", bytes);
  DiskEnv env;
  LineReader reader(1000, LineReader::LongLine::skipRest, kWindow);
  ASSERT_TRUE(reader.open(env.openForRead(path.string()), LineReader::Access::inPlace));
  Lines lines;
  lines.emplace_back(reader.readLine());
  // Cut in the middle of a line, two windows on, while the first is in view.
  const std::size_t shrunkTo = 2 * kWindow + 100;
  std::filesystem::resize_file(path, shrunkTo);
  while (!reader.atEnd() && !reader.readError()) lines.emplace_back(reader.readLine());
  EXPECT_FALSE(reader.readError());
  EXPECT_EQ(lines, linesOf(fileOf(bytes.substr(0, shrunkTo)), LineReader::Access::copied));
}

TEST(FileMapping, AFileThatGrowsWhileItIsReadInPlaceIsReadToItsNewEnd) {
  TempDir dir;
  const std::string bytes = numberedLines(2 * kWindow + 5000);
  const std::size_t first = kWindow + kWindow / 2;
  const std::filesystem::path path = dir.write("Line1.Log", bytes.substr(0, first));
  DiskEnv env;
  LineReader reader(1000, LineReader::LongLine::skipRest, kWindow);
  ASSERT_TRUE(reader.open(env.openForRead(path.string()), LineReader::Access::inPlace));
  Lines lines;
  lines.emplace_back(reader.readLine());
  std::ofstream(path, std::ios::binary | std::ios::app).write(bytes.data() + first,
                                                              static_cast<std::streamsize>(bytes.size() - first));
  while (!reader.atEnd() && !reader.readError()) lines.emplace_back(reader.readLine());
  EXPECT_EQ(lines, linesOf(fileOf(bytes), LineReader::Access::copied));
}

// A bus error that is not about a mapped log is no business of the reader's:
// it ends the program as it would have without the mapping, whether sent by
// someone or met on a mapping of another's.
TEST(FileMappingDeathTest, OtherBusErrorsEndTheProgramAsBefore) {
  TempDir dir;
  const std::filesystem::path log = dir.write("Line1.Log", numberedLines(100000));
  const std::filesystem::path other = dir.write("other", std::string(3 * 4096, 'o'));
  const auto withLogInView = [&](const auto& then) {
    DiskEnv env;
    LineReader reader(1000, LineReader::LongLine::skipRest, kWindow);
    if (!reader.open(env.openForRead(log.string()), LineReader::Access::inPlace)) return;
    then();
  };
  EXPECT_DEATH(withLogInView([] { raise(SIGBUS); }), "");
  EXPECT_DEATH(withLogInView([&] {
                 const int fd = ::open(other.c_str(), O_RDONLY);
                 auto* bytes = static_cast<volatile char*>(mmap(nullptr, 3 * 4096, PROT_READ, MAP_PRIVATE, fd, 0));
                 std::filesystem::resize_file(other, 0);
                 std::printf("%d\n", bytes[2 * 4096]);
               }),
               "");
}

#endif

// Whatever cannot be mapped is read: an empty file, and a file of the
// in-memory tree.
TEST(FileMapping, WhatCannotBeMappedIsRead) {
  TempDir dir;
  DiskEnv env;
  EXPECT_EQ(linesOf(env.openForRead(dir.write("empty", "").string()), LineReader::Access::inPlace), Lines({""}));
  MemoryEnv memory("/w");
  memory.addFile("/w/a", "one\r\ntwo");
  EXPECT_EQ(linesOf(memory.openForRead("/w/a"), LineReader::Access::inPlace), Lines({"one", "two", ""}));
}

}  // namespace
