#include "common/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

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
  for (std::size_t key = random() % 6; key > 0; --key) {
    const std::size_t bucket = random() % 8;
    for (std::size_t k = 0; k < 3; ++k) {
      const auto byte = static_cast<unsigned char>(alphabet[random() % alphabet.size()]);
      input.tables.low[16 * k + (byte & 15u)] |= static_cast<std::uint8_t>(1u << bucket);
      input.tables.high[16 * k + (byte >> 4u)] |= static_cast<std::uint8_t>(1u << bucket);
    }
  }
  return input;
}

template <unsigned Stops>
void expectSameBlocks(const Input& input) {
  const char* const begin = input.bytes.data();
  const char* const last = begin + input.bytes.size() - 34;
  for (const char* p = begin; p <= last;) {
    std::uint8_t fast[32] = {};
    std::uint8_t portable[32] = {};
    const ScreenedBlock a = screenBlocks<Stops>(fastestScreenEngine(), input.tables, p, last, fast);
    const ScreenedBlock b = screenBlocks<Stops>(ScreenEngine::portable, input.tables, p, last, portable);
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
    expectSameBlocks<0>(input);
    expectSameBlocks<kStopLoneCr | kStopNul>(input);
    expectSameBlocks<kStopLoneCr | kStopNul | kStopLineFeed>(input);
    for (std::size_t from = 0; from < 40 && from < input.bytes.size(); from += 3) {
      const char* const begin = input.bytes.data() + from;
      const char* const end = input.bytes.data() + input.bytes.size() - random() % 20;
      if (begin <= end) {
        ASSERT_EQ(holdsCrOrNul(begin, end), holdsCrOrNulPortable(begin, end));
      }
    }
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
