#include "common/screen/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// Random bytes over a small alphabet that holds every stop, with tables
// that let a few random keys through.
struct Input {
  std::string bytes;
  ScreenTables tables;
};

Input randomInput(std::mt19937& random) {
  const std::string alphabet = std::string("ab\r\n\0\x80\xff", 7);
  Input input;
  input.bytes.resize(34 + random() % 200);
  for (char& c : input.bytes) c = alphabet[random() % alphabet.size()];
  for (std::size_t keys = random() % 6; keys > 0; --keys) {
    std::string key;
    for (std::size_t k = 0; k < 3; ++k) key += alphabet[random() % alphabet.size()];
    input.tables.letThrough(key, random() % 8);
  }
  return input;
}

template <bool StopsAtLoneCr>
void expectSameBlocks(const Input& input) {
  const char* const begin = input.bytes.data();
  const char* const last = begin + input.bytes.size() - 34;
  for (const char* p = begin; p <= last;) {
    std::uint8_t fast[32] = {};
    std::uint8_t portable[32] = {};
    const ScreenedBlock a = screenBlocks<StopsAtLoneCr>(fastestScreenEngine(), input.tables, p, last, fast);
    const ScreenedBlock b = screenBlocks<StopsAtLoneCr>(ScreenEngine::portable, input.tables, p, last, portable);
    ASSERT_EQ(a.start, b.start);
    ASSERT_EQ(a.bits, b.bits);
    if (a.bits == 0) break;
    EXPECT_TRUE(std::equal(fast, fast + 32, portable));
    p = a.start + 32;
  }
}

TEST(Screen, TheFastEngineAgreesWithThePortableOne) {
  std::mt19937 random(3);
  for (int round = 0; round < 2000; ++round) {
    const Input input = randomInput(random);
    expectSameBlocks<false>(input);
    expectSameBlocks<true>(input);
    for (std::size_t from = 0; from < 40 && from < input.bytes.size(); from += 3) {
      const char* const begin = input.bytes.data() + from;
      const char* const end = input.bytes.data() + input.bytes.size() - random() % 20;
      if (begin <= end) {
        ASSERT_EQ(holdsCrOrNul(begin, end), holdsCrOrNulPortable(begin, end));
      }
    }
  }
}

// What plainLineAround() should find, worked out from the line's two ends.
PlainLine naivePlainLine(const std::string& bytes, std::size_t at) {
  const std::size_t lineFeed = bytes.find('\n', at);
  if (lineFeed == std::string::npos) return {nullptr, nullptr};
  const std::size_t start = at == 0 ? 0 : bytes.rfind('\n', at - 1) + 1;  // 0 when none
  std::size_t textEnd = lineFeed;
  if (textEnd > start && bytes[textEnd - 1] == '\r') --textEnd;
  const std::string_view text = std::string_view(bytes).substr(start, textEnd - start);
  if (text.find_first_of(std::string_view("\r\0", 2)) != std::string_view::npos) return {nullptr, nullptr};
  return {bytes.data() + start, bytes.data() + lineFeed};
}

// Lines of 0 to 100 bytes (every tenth log, up to two of 0 to 1,100), of
// bytes with the high bit set among others, some with a NUL or a CR
// anywhere, some ending in CR LF: at every position, both engines find the
// line a naive look finds.
TEST(Screen, TheLineAroundAHitIsFoundFromBothEnds) {
  std::mt19937 random(5);
  const std::string fillers = "a ³ÿ";
  for (int round = 0; round < 300; ++round) {
    const bool longLines = round % 10 == 0;
    std::string bytes;
    for (std::size_t lines = random() % (longLines ? 3 : 6); lines > 0; --lines) {
      std::string line(random() % (longLines ? 1101 : 101), 'a');
      for (char& byte : line) byte = fillers[random() % fillers.size()];
      if (!line.empty() && random() % 3 == 0) line[random() % line.size()] = random() % 2 == 0 ? '\r' : '\0';
      if (random() % 4 == 0) line += '\r';
      bytes += line + (random() % 8 == 0 ? "" : "\n");
    }
    for (std::size_t at = 0; at < bytes.size(); ++at) {
      const char* const begin = bytes.data();
      const char* const end = begin + bytes.size();
      const PlainLine expected = naivePlainLine(bytes, at);
      const PlainLine fast = plainLineAround(fastestScreenEngine(), begin, begin + at, end);
      const PlainLine portable = plainLineAroundPortable(begin, begin + at, end);
      ASSERT_EQ(portable.start, expected.start) << round << " " << at;
      ASSERT_EQ(portable.lineFeed, expected.lineFeed) << round << " " << at;
      ASSERT_EQ(fast.start, expected.start) << round << " " << at;
      ASSERT_EQ(fast.lineFeed, expected.lineFeed) << round << " " << at;
    }
  }
}

// The line feeds of random bytes, few or many to a block, from any start,
// gathered look by look as a caller does, against each line feed in turn:
// both engines with the room the dating gives and the least they take, and
// the portable one with any room.
TEST(Screen, TheLineFeedsAreFoundInOrderLookByLook) {
  std::mt19937 random(11);
  for (int round = 0; round < 2000; ++round) {
    // Every tenth, lines up to 1,100 bytes long.
    const bool longLines = round % 10 == 0;
    std::string bytes(random() % (longLines ? 3000 : 400), '\xB3');
    const std::size_t oneIn = 1 + random() % (longLines ? 1100 : 80);
    for (char& byte : bytes)
      if (random() % oneIn == 0) byte = '\n';
    const std::size_t start = bytes.empty() ? 0 : random() % bytes.size();
    const char* const begin = bytes.data() + start;
    const char* const end = bytes.data() + bytes.size();
    std::vector<const char*> expected;
    for (const char* p = begin; p < end; ++p)
      if (*p == '\n') expected.push_back(p);
    const auto gather = [&](bool fast, std::size_t room) {
      std::vector<const char*> found;
      std::vector<const char*> feeds(room);
      for (const char* from = begin; from < end;) {
        const LineFeedBatch batch = fast ? lineFeedsIn(fastestScreenEngine(), from, end, feeds.data(), room)
                                         : lineFeedsInPortable(from, end, feeds.data(), room);
        EXPECT_TRUE(batch.lookedTo > from && batch.lookedTo <= end) << round;
        if (batch.lookedTo <= from) break;
        found.insert(found.end(), feeds.begin(), feeds.begin() + static_cast<std::ptrdiff_t>(batch.count));
        from = batch.lookedTo;
      }
      return found;
    };
    for (const std::size_t room : {std::size_t{64}, std::size_t{65}, std::size_t{256}}) {
      ASSERT_EQ(gather(true, room), expected) << round << " room " << room;
      ASSERT_EQ(gather(false, room), expected) << round << " room " << room;
    }
    ASSERT_EQ(gather(false, 1 + random() % 3), expected) << round;
  }
}

// Every length up to a few words, with no CR or NUL, or with one at each
// position, among bytes next to them in value and bytes with the high bit
// set (which a word-wide look could mistake for them).
TEST(Screen, TheLookForCrAndNulFindsEachOneAnywhere) {
  const std::string fillers = std::string("\x01\x0C\x0E\x8D\x80\xFF\x7F a", 9);
  for (char filler : fillers) {
    for (std::size_t size = 0; size <= 40; ++size) {
      const std::string plain(size, filler);
      ASSERT_FALSE(holdsCrOrNulPortable(plain.data(), plain.data() + size)) << int(filler) << " " << size;
      ASSERT_FALSE(holdsCrOrNul(plain.data(), plain.data() + size));
      for (char stop : {'\r', '\0'}) {
        for (std::size_t at = 0; at < size; ++at) {
          std::string line = plain;
          line[at] = stop;
          ASSERT_TRUE(holdsCrOrNulPortable(line.data(), line.data() + size)) << int(filler) << " " << size << " " << at;
          ASSERT_TRUE(holdsCrOrNul(line.data(), line.data() + size));
        }
      }
    }
  }
}

}  // namespace
