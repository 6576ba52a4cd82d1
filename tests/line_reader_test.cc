#include "common/file/line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/file/memory_env.h"
#include "tests/numbered_lines.h"

namespace {

using Lines = std::vector<std::string>;

// Every line a reader yields until it reports the end, fails or meets a read
// error, with the empty text of the read that found it.
Lines readThrough(LineReader& reader) {
  Lines lines;
  while (!reader.atEnd() && !reader.failed() && !reader.readError()) lines.emplace_back(reader.readLine());
  return lines;
}

// The lines of a file.
Lines readAll(const std::string& bytes, std::size_t limit, LineReader::LongLine rule, std::size_t bufferSize = 4096) {
  LineReader reader(limit, rule, bufferSize);
  EXPECT_TRUE(reader.open(fileOf(bytes)));
  return readThrough(reader);
}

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
  LineReader reader(400, kFail, 1024);
  ASSERT_TRUE(reader.open(fileOf(std::string(398, 'a') + "\n" + std::string(399, 'b') + "\nc\n")));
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
  LineReader reader(400, kFail, 1024);
  ASSERT_TRUE(reader.open(fileOf(std::string(10000, 'q') + "\nc\n")));
  EXPECT_EQ(reader.readLine(), std::string(399, 'q'));
  EXPECT_TRUE(reader.failed());
  EXPECT_EQ(reader.readLine(), "");
}

TEST(LineReader, RewindClearsTheEnd) {
  LineReader reader(400, kFail);
  ASSERT_TRUE(reader.open(fileOf("one\ntwo")));
  EXPECT_EQ(reader.readLine(), "one");
  EXPECT_EQ(reader.readLine(), "two");
  EXPECT_EQ(reader.readLine(), "");
  EXPECT_TRUE(reader.atEnd());
  reader.rewind();
  EXPECT_FALSE(reader.atEnd());
  EXPECT_EQ(reader.readLine(), "one");
}

// The buffer starts small and grows when a file fills it: lines that cross
// the first buffer's end, or are longer than it, read as with a small buffer.
TEST(LineReader, GrowingItsBufferChangesNoLine) {
  std::string bytes;
  for (int i = 0; bytes.size() < 40000; ++i) bytes += std::string(static_cast<std::size_t>(i * 37 % 1500), static_cast<char>('a' + i % 26)) + (i % 3 ? "\r\n" : "\n");
  const std::string withCrs = std::string(20000, '\r') + "x\n" + bytes;
  for (const std::string& file : {bytes, withCrs, std::string(30000, 'z') + "\nend"}) {
    for (auto rule : {kSkip, kFail})
      EXPECT_EQ(readAll(file, 1000, rule, 1 << 20), readAll(file, 1000, rule, 2048)) << file.substr(0, 20);
  }
}

TEST(LineReader, ADirectoryIsNoReadableFile) {
  MemoryEnv env("/d");
  LineReader reader(1000, kSkip);
  EXPECT_FALSE(reader.open(env.openForRead("/d").file));
  EXPECT_FALSE(reader.open(env.openForRead("/d/missing").file));
}

TEST(LineReader, TellsBeforeEachReadFromTheSystem) {
  int reads = 0;
  LineReader reader(10, kSkip, 20, [&reads] { ++reads; });
  ASSERT_TRUE(reader.open(fileOf(std::string(50, 'z'))));
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(reader.readLine(), std::string(9, 'z'));
  EXPECT_EQ(reader.readLine(), "");
  EXPECT_TRUE(reader.atEnd());
  EXPECT_EQ(reads, 3);  // the first block, the rest of the long line, its end
}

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

// A filter that finds the lines holding a '!' and, like the screen, knows the
// text of those among them that hold no NUL and no CR but one before their
// line feed.
class BangFilter : public LineFilter {
 public:
  static constexpr int kMark = 7;
  Found firstInteresting(const char* begin, const char* end) override {
    const std::string_view bytes(begin, static_cast<std::size_t>(end - begin));
    const std::size_t bang = bytes.find('!');
    if (bang == std::string_view::npos) return {end, nullptr, 0};
    const std::size_t start = bytes.rfind('\n', bang) + 1;  // 0 when npos
    const std::size_t lineFeed = bytes.find('\n', bang);
    std::size_t textEnd = lineFeed;
    if (textEnd > start && bytes[textEnd - 1] == '\r') --textEnd;
    const std::string_view line = bytes.substr(start, textEnd - start);
    const bool plain = line.find_first_of(std::string_view("\r\0", 2)) == std::string_view::npos;
    if (!plain) return {begin + bang, nullptr, 0};
    return {begin + start, begin + textEnd, kMark};
  }
};

// Reading through the filter yields every line with a '!' as reading line
// by line yields it (the text the filter knows, cut to the limit, CRs
// dropped, NULs ending it, across refills of a small buffer), and the line
// read after it is the line that follows it, as a FIN line follows a
// transfer.
TEST(LineReader, HandsOnTheLinesAFilterFindsAsReadingEveryLineWould) {
  const std::string longLine = std::string(1200, '!') + "\n";
  for (const std::string& bytes :
       {std::string("a\nb!\r\nc\n!\nd"), std::string("x\n!\ry\r\n!\r\r\nz!\n"), std::string("!a\0b\n\0!\nq\n", 10),
        longLine + "k!\n" + longLine, std::string(3000, 'n') + "\n!\n" + std::string(5000, '.') + "!\r\n!",
        std::string(100, '!') + "\n" + std::string(998, '!') + "\r\n" + std::string(999, '!') + "\n"}) {
    const Lines all = readAll(bytes, 1000, kSkip);
    Lines expected;
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (all[i].find('!') == std::string::npos) continue;
      expected.push_back(all[i]);
      if (i + 1 < all.size()) expected.push_back(all[++i]);
    }
    LineReader reader(1000, kSkip, 2048);
    ASSERT_TRUE(reader.open(fileOf(bytes)));
    BangFilter filter;
    Lines found;
    while (!reader.atEnd()) {
      const LineReader::FilteredLine read = reader.readInterestingLine(filter);
      const std::string line(read.text);
      // The mark comes back only with a line the filter saw whole.
      if (read.mark) {
        EXPECT_EQ(*read.mark, BangFilter::kMark);
        EXPECT_EQ(line.find_first_of(std::string_view("\r\0", 2)), std::string::npos);
      }
      if (line.find('!') == std::string::npos) continue;
      found.push_back(line);
      if (!reader.atEnd()) found.emplace_back(reader.readLine());
    }
    EXPECT_EQ(found, expected) << bytes.substr(0, 40);
  }
  // A line the filter knows that reaches the limit still makes the stream fail.
  LineReader reader(1000, kFail, 2048);
  ASSERT_TRUE(reader.open(fileOf(std::string(999, '!') + "\n!\n")));
  BangFilter filter;
  EXPECT_EQ(reader.readInterestingLine(filter).text, std::string(999, '!'));
  EXPECT_TRUE(reader.failed());
}

// A Ctrl-Z that ends what one read gave is held back only until the next
// read shows more: at and around a block's end, inside a line, it stays in
// its line, and the lines after it, the last without a line feed, are read
// as a reader of one block reads them, by either way of reading.
TEST(LineReader, ACtrlZAtABlocksEndIsKeptWhenMoreFollows) {
  constexpr std::size_t kBlock = 2048;
  for (std::size_t at = kBlock - 3; at <= kBlock + 2; ++at) {
    std::string bytes;
    while (bytes.size() < at) bytes += bytes.size() % 100 == 99 ? '\n' : 'p';
    bytes += "\x1Atail\nlast!";
    const Lines lines = readAll(bytes, 1000, kSkip, kBlock);
    EXPECT_EQ(lines, readAll(bytes, 1000, kSkip, 1 << 20)) << at;
    ASSERT_GE(lines.size(), 3u);
    EXPECT_NE(lines[lines.size() - 3].find('\x1A'), std::string::npos) << at;
    EXPECT_EQ(lines[lines.size() - 2], "last!") << at;

    LineReader reader(1000, kSkip, kBlock);
    ASSERT_TRUE(reader.open(fileOf(bytes)));
    BangFilter filter;
    Lines found;
    while (!reader.atEnd()) {
      const std::string line(reader.readInterestingLine(filter).text);
      if (line.find('!') != std::string::npos) found.push_back(line);
    }
    EXPECT_EQ(found, Lines({"last!"})) << at;
  }
}

// A file changed between two reads is read as it stands at each, at every
// block: one that shrinks ends where it then ends (what was read before
// stands), one that grows is read on to its new end, and a read that fails
// is a read error, never the end of the file.
TEST(LineReader, ReadsAFileAsItStandsAtEachRead) {
  constexpr std::size_t kBlock = 2048;
  const std::string bytes = numberedLines(20000);
  const std::string path = "/w/Line1.Log";
  const auto readChanged = [&](const std::string& first, std::size_t read, MemoryEnv::Change change) {
    MemoryEnv env("/w");
    env.addFile(path, first);
    env.changeBeforeRead(path, read, std::move(change));
    LineReader reader(1000, kSkip, kBlock);
    EXPECT_TRUE(reader.open(env.openForRead(path).file));
    return readThrough(reader);
  };
  std::size_t reads = 0;
  {
    MemoryEnv env("/w");
    env.addFile(path, bytes);
    env.recordOperations();
    LineReader reader(1000, kSkip, kBlock);
    EXPECT_TRUE(reader.open(env.openForRead(path).file));
    readThrough(reader);
    reads = env.operations().size() - 1;
  }
  ASSERT_GT(reads, 8u);
  for (std::size_t read = 2; read <= reads; ++read) {
    for (const std::size_t cutAfter : {std::size_t{0}, std::size_t{100}, kBlock + 7}) {
      std::size_t keptTo = 0;
      const Lines lines = readChanged(bytes, read, [&](std::string& file, std::size_t offset) {
        keptTo = std::min(offset + cutAfter, file.size());
        file.resize(keptTo);
      });
      EXPECT_EQ(lines, readAll(bytes.substr(0, keptTo), 1000, kSkip)) << read << "/" << cutAfter;
    }
    const std::size_t half = bytes.size() / 2;
    if (read <= half / kBlock + 1) {  // before the read that finds the first half's end
      EXPECT_EQ(readChanged(bytes.substr(0, half), read, [&](std::string& file, std::size_t) { file = bytes; }),
                readAll(bytes, 1000, kSkip))
          << read;
    }

    MemoryEnv env("/w");
    env.addFile(path, bytes);
    env.failOperation(1 + read);  // the open, then the reads
    LineReader reader(1000, kSkip, kBlock);
    ASSERT_TRUE(reader.open(env.openForRead(path).file));
    const Lines lines = readThrough(reader);
    EXPECT_TRUE(reader.readError()) << read;
    EXPECT_FALSE(reader.atEnd()) << read;
    // The lines before the failed read are whole; the read that met it yields nothing.
    const Lines all = readAll(bytes, 1000, kSkip);
    ASSERT_LT(lines.size(), all.size());
    EXPECT_EQ(Lines(lines.begin(), lines.end() - 1), Lines(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(lines.size() - 1)));
    EXPECT_EQ(lines.back(), "");
  }
}

// A file read again from its start is read as it stands, CRs and all.
TEST(LineReader, RewindReadsTheFileAgain) {
  LineReader reader(1000, kSkip);
  ASSERT_TRUE(reader.open(fileOf("a\rb\nX\n")));
  EXPECT_EQ(readThrough(reader), Lines({"ab", "X", ""}));
  reader.rewind();
  EXPECT_EQ(readThrough(reader), Lines({"ab", "X", ""}));
}

}  // namespace
