#include "common/line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "temp_dir.h"

namespace {

// Every line a reader yields until it reports the end (or fails), with the
// empty text of the read that found the end.
std::vector<std::string> readAll(const std::string& bytes, std::size_t limit, LineReader::LongLine rule,
                                 std::size_t bufferSize = 4096) {
  TempDir dir;
  LineReader reader(limit, rule, bufferSize);
  EXPECT_TRUE(reader.open(dir.write("f", bytes).string()));
  std::vector<std::string> lines;
  while (!reader.atEnd() && !reader.failed()) lines.emplace_back(reader.readLine());
  return lines;
}

using Lines = std::vector<std::string>;
constexpr auto kSkip = LineReader::LongLine::skipRest;
constexpr auto kFail = LineReader::LongLine::fail;

TEST(LineReader, SplitsLinesAndFindsTheEndOnTheReadAfterTheLast) {
  EXPECT_EQ(readAll("", 1000, kSkip), Lines({""}));
  EXPECT_EQ(readAll("a\nb\n", 1000, kSkip), Lines({"a", "b", ""}));
  EXPECT_EQ(readAll("a\nb", 1000, kSkip), Lines({"a", "b", ""}));
  EXPECT_EQ(readAll("\n\n", 1000, kSkip), Lines({"", "", ""}));
}

TEST(LineReader, DropsEveryCarriageReturnAndAFinalCtrlZ) {
  EXPECT_EQ(readAll("a\r\nb\r\n", 1000, kSkip), Lines({"a", "b", ""}));
  EXPECT_EQ(readAll("x\ry\r\r\n", 1000, kSkip), Lines({"xy", ""}));
  EXPECT_EQ(readAll("\r\r\r", 1000, kSkip), Lines({""}));
  EXPECT_EQ(readAll("a\r\n\r", 1000, kSkip), Lines({"a", ""}));
  EXPECT_EQ(readAll("a\r\n\x1A", 1000, kSkip), Lines({"a", ""}));
  EXPECT_EQ(readAll("a\x1A", 1000, kSkip), Lines({"a", ""}));
  EXPECT_EQ(readAll("\x1A", 1000, kSkip), Lines({""}));
  // Only the file's very last byte is dropped.
  EXPECT_EQ(readAll("a\x1A\nb\x1A\x1A", 1000, kSkip), Lines({"a\x1A", "b\x1A", ""}));
  EXPECT_EQ(readAll("a\x1A\r", 1000, kSkip), Lines({"a\x1A", ""}));
}

TEST(LineReader, EndsALineAtItsFirstNul) {
  EXPECT_EQ(readAll(std::string("ab\0cd\nef", 8), 1000, kSkip), Lines({"ab", "ef", ""}));
}

TEST(LineReader, SkipsTheRestOfALongLine) {
  const std::string longLine(2500, 'x');
  const Lines expected = {std::string(999, 'x'), "next", ""};
  EXPECT_EQ(readAll(longLine + "\nnext\n", 1000, kSkip), expected);
  EXPECT_EQ(readAll(std::string(998, 'y') + "\nnext", 1000, kSkip), Lines({std::string(998, 'y'), "next", ""}));
  // Lines far longer than the buffer, with CRs inside, and at the end of the file.
  std::string withCrs;
  for (int i = 0; i < 5000; ++i) withCrs += "\rx";
  EXPECT_EQ(readAll(withCrs + "\nnext\n", 1000, kSkip), expected);
  EXPECT_EQ(readAll(longLine, 1000, kSkip), Lines({std::string(999, 'x'), ""}));
  EXPECT_EQ(readAll(std::string(3000, '\r') + "short\n", 1000, kSkip), Lines({"short", ""}));
}

TEST(LineReader, FailsOnALineThatReachesTheLimit) {
  TempDir dir;
  LineReader reader(400, kFail, 1024);
  ASSERT_TRUE(reader.open(dir.write("f", std::string(398, 'a') + "\n" + std::string(399, 'b') + "\nc\n").string()));
  EXPECT_EQ(reader.readLine(), std::string(398, 'a'));
  EXPECT_FALSE(reader.failed());
  EXPECT_EQ(reader.readLine(), std::string(399, 'b'));
  EXPECT_TRUE(reader.failed());
  EXPECT_EQ(reader.readLine(), "");
  EXPECT_EQ(reader.readLine(), "");

  reader.rewind();
  EXPECT_FALSE(reader.failed());
  EXPECT_EQ(reader.readLine(), std::string(398, 'a'));
}

TEST(LineReader, FailsOnALongLineLargerThanItsBuffer) {
  TempDir dir;
  LineReader reader(400, kFail, 1024);
  ASSERT_TRUE(reader.open(dir.write("f", std::string(10000, 'q') + "\nc\n").string()));
  EXPECT_EQ(reader.readLine(), std::string(399, 'q'));
  EXPECT_TRUE(reader.failed());
  EXPECT_EQ(reader.readLine(), "");
}

TEST(LineReader, RewindClearsTheEnd) {
  TempDir dir;
  LineReader reader(400, kFail);
  ASSERT_TRUE(reader.open(dir.write("f", "one\ntwo").string()));
  EXPECT_EQ(reader.readLine(), "one");
  EXPECT_EQ(reader.readLine(), "two");
  EXPECT_EQ(reader.readLine(), "");
  EXPECT_TRUE(reader.atEnd());
  reader.rewind();
  EXPECT_FALSE(reader.atEnd());
  EXPECT_EQ(reader.readLine(), "one");
}

TEST(LineReader, ADirectoryIsNoReadableFile) {
  TempDir dir;
  LineReader reader(1000, kSkip);
  EXPECT_FALSE(reader.open(dir.path().string()));
  EXPECT_FALSE(reader.open((dir.path() / "missing").string()));
}

TEST(LineReader, TellsBeforeEachReadFromTheSystem) {
  TempDir dir;
  int reads = 0;
  LineReader reader(10, kSkip, 20, [&reads] { ++reads; });
  ASSERT_TRUE(reader.open(dir.write("f", std::string(50, 'z')).string()));
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(reader.readLine(), std::string(9, 'z'));
  EXPECT_EQ(reader.readLine(), "");
  EXPECT_TRUE(reader.atEnd());
  EXPECT_GE(reads, 3);
}

}  // namespace

namespace {

// A CR or a NUL anywhere in a longer line, found however the line is looked at.
TEST(LineReader, FindsACrOrANulAtEveryPlaceOfALine) {
  for (std::size_t at = 0; at < 40; ++at) {
    std::string withCr(40, 'x');
    withCr[at] = '\r';
    EXPECT_EQ(readAll(withCr + "\n", 1000, kSkip), Lines({std::string(39, 'x'), ""})) << at;
    std::string withNul(40, 'y');
    withNul[at] = '\0';
    EXPECT_EQ(readAll(withNul + "\r\n", 1000, kSkip), Lines({std::string(at, 'y'), ""})) << at;
  }
}

}  // namespace
