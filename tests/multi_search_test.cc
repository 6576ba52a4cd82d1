#include "analyzer/multi_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

int naiveLowest(const std::vector<std::string_view>& texts, std::string_view text) {
  for (std::size_t i = 0; i < texts.size(); ++i)
    if (text.find(texts[i]) != std::string_view::npos) return static_cast<int>(i);
  return -1;
}

// The number of the first line (counted from 0) holding a text or a CR not
// followed by a line feed; the number of lines when none does.
std::size_t naiveFirstLine(const std::vector<std::string_view>& texts, std::string_view text) {
  std::size_t line = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '\r' && (at + 1 == text.size() || text[at + 1] != '\n')) return line;
    for (std::string_view t : texts)
      if (text.substr(at, t.size()) == t) return line;
    if (text[at] == '\n') ++line;
  }
  return line + 1;
}

std::size_t lineOf(std::string_view text, const char* position) {
  if (position == text.data() + text.size()) return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  return static_cast<std::size_t>(std::count(text.data(), position, '\n'));
}

// Random texts over a small alphabet, so that the texts sought occur often,
// at every offset and at both ends.
TEST(MultiSearch, AgreesWithSearchingOneTextAtATime) {
  std::mt19937 random(42);
  // Texts sought never hold a CR or a line feed (they come from lines).
  const std::string alphabet = "abcR\x80\xff\r\n";
  const auto randomText = [&](std::size_t length, std::size_t letters) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text += alphabet[random() % letters];
    return text;
  };
  for (int round = 0; round < 300; ++round) {
    std::vector<std::string> owned;
    const std::size_t count = 1 + random() % 17;
    for (std::size_t i = 0; i < count; ++i) owned.push_back(randomText(3 + random() % 4, alphabet.size() - 2));
    const std::vector<std::string_view> texts(owned.begin(), owned.end());
    for (MultiSearch::Engine engine : {MultiSearch::Engine::fastest, MultiSearch::Engine::portable}) {
      const MultiSearch search(texts, engine);
      for (int probe = 0; probe < 40; ++probe) {
        const std::string text = randomText(random() % 150, alphabet.size());
        EXPECT_EQ(search.lowestMatch(text), naiveLowest(texts, text)) << text;
        EXPECT_EQ(lineOf(text, search.firstHit(text.data(), text.data() + text.size()).at),
                  naiveFirstLine(texts, text))
            << text;
      }
    }
  }
}

TEST(MultiSearch, FindsTheLowestOfTheLogTexts) {
  const std::vector<std::string_view> texts = {"CONNECT", "RING", "bytes apx."};
  const MultiSearch search(texts);
  EXPECT_EQ(search.lowestMatch("12/22/96 04:48:32 RING CONNECT 2400"), 0);
  EXPECT_EQ(search.lowestMatch("x.zip 12 bytes apx. RING"), 1);
  EXPECT_EQ(search.lowestMatch("x.zip 12 bytes apx."), 2);
  EXPECT_EQ(search.lowestMatch("RIN"), -1);
  EXPECT_EQ(search.lowestMatch(""), -1);
  EXPECT_EQ(search.lowestMatch(std::string_view()), -1);  // no bytes at all
  const std::string crlf = "nothing here\r\nnor here\r\n";
  EXPECT_EQ(search.firstHit(crlf.data(), crlf.data() + crlf.size()).at, crlf.data() + crlf.size());
  const std::string lone = "RI\rNG\r\n";
  EXPECT_EQ(search.firstHit(lone.data(), lone.data() + lone.size()).at, lone.data() + 2);
  const std::string second = "a line\nthen bytes apx.\n";
  const char* found = search.firstHit(second.data(), second.data() + second.size()).at;
  EXPECT_GT(found, second.data() + 6);
  EXPECT_LT(found, second.data() + second.size() - 1);
}

}  // namespace
