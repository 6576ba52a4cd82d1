#include "analyzer/scan/multi_search.h"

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

// What firstLine() should find, worked out line by line: the number of the
// first line (counted from 0) holding a text or a CR not followed by a line
// feed (the number of lines when none does); when that line holds a text
// and no NUL or other CR but one before its line feed, its lowest text and
// the length of its text.
struct NaiveLine {
  std::size_t line;
  int index = -1;
  std::size_t length = 0;
  bool operator==(const NaiveLine&) const = default;
};

NaiveLine naiveFirstLine(const std::vector<std::string_view>& texts, std::string_view text) {
  std::size_t number = 0;
  for (std::size_t start = 0; start <= text.size(); ++number) {
    const std::size_t lineFeed = text.find('\n', start);
    const std::size_t stop = lineFeed == std::string_view::npos ? text.size() : lineFeed + 1;
    const std::string_view line = text.substr(start, stop - start);
    if (line.empty()) return {number + 1};  // no bytes left: no line, found as one past the last
    start = stop + (lineFeed == std::string_view::npos ? 1 : 0);
    bool loneCr = false;
    for (std::size_t at = 0; at < line.size(); ++at)
      loneCr |= line[at] == '\r' && (at + 1 == line.size() || line[at + 1] != '\n');
    const int lowest = naiveLowest(texts, line);
    if (!loneCr && lowest < 0) continue;
    const bool nul = line.find('\0') != std::string_view::npos;
    if (loneCr || nul || lineFeed == std::string_view::npos) return {number};
    return {number, lowest, line.size() - (line.ends_with("\r\n") ? 2 : 1)};
  }
  return {number};
}

// What firstLine() finds, in the same terms.
NaiveLine foundLine(const MultiSearch& search, std::string_view text) {
  const LineFilter::Found hit = search.firstLine(text.data(), text.data() + text.size());
  const auto at = static_cast<std::size_t>(hit.at - text.data());
  const std::string_view before = text.substr(0, at);
  std::size_t line = static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  if (at == text.size()) ++line;  // none: one past the last line
  if (hit.textEnd == nullptr) return {line, hit.mark};
  const std::size_t lineFeed = at == 0 ? std::string_view::npos : text.rfind('\n', at - 1);
  const std::size_t lineStart = lineFeed == std::string_view::npos ? 0 : lineFeed + 1;
  return {line, hit.mark, static_cast<std::size_t>(hit.textEnd - text.data()) - lineStart};
}

// Random texts over a small alphabet, with the texts sought and their halves
// strewn in, so that they occur often, whole and nearly, at every offset and
// at both ends.
TEST(MultiSearch, AgreesWithSearchingOneTextAtATime) {
  std::mt19937 random(42);
  // Texts sought never hold a CR or a line feed (they come from lines).
  const std::string alphabet = std::string("abcR\x80\xff\r\n\0", 9);
  const auto randomText = [&](std::size_t length, std::size_t letters) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text += alphabet[random() % letters];
    return text;
  };
  for (int round = 0; round < 300; ++round) {
    std::vector<std::string> owned;
    const std::size_t count = 1 + random() % 17;
    for (std::size_t i = 0; i < count; ++i) {
      // Mostly texts of a few bytes, some long, some of two, one or none.
      const std::size_t kind = random() % 12;
      const std::size_t length = kind < 4 ? 3 + random() % 30 : kind < 10 ? 3 + random() % 4 : random() % 3;
      if (length == 0 && random() % 4 != 0) continue;  // an empty text hides all after it: seldom
      owned.push_back(randomText(length, alphabet.size() - 3));
    }
    if (owned.empty()) continue;
    const std::vector<std::string_view> texts(owned.begin(), owned.end());
    for (ScreenEngine engine : {fastestScreenEngine(), ScreenEngine::portable}) {
      const MultiSearch search = *MultiSearch::make(texts, engine);
      for (int probe = 0; probe < 40; ++probe) {
        std::string text = randomText(random() % 150, alphabet.size());
        for (std::size_t piece = random() % 4; piece > 0; --piece) {
          const std::string& sought = owned[random() % owned.size()];
          const std::string strewn = random() % 2 == 0 ? sought : sought.substr(0, sought.size() / 2);
          text.insert(random() % (text.size() + 1), strewn);
        }
        EXPECT_EQ(search.lowestMatch(text), naiveLowest(texts, text)) << text;
        EXPECT_EQ(foundLine(search, text), naiveFirstLine(texts, text)) << text;
      }
    }
  }
}

TEST(MultiSearch, FindsTheLowestOfTheLogTexts) {
  const std::vector<std::string_view> texts = {"CONNECT", "RING", "bytes apx."};
  const MultiSearch search = *MultiSearch::make(texts);
  EXPECT_EQ(search.lowestMatch("12/22/96 04:48:32 RING CONNECT 2400"), 0);
  EXPECT_EQ(search.lowestMatch("x.zip 12 bytes apx. RING"), 1);
  EXPECT_EQ(search.lowestMatch("x.zip 12 bytes apx."), 2);
  EXPECT_EQ(search.lowestMatch("RIN"), -1);
  EXPECT_EQ(search.lowestMatch(""), -1);
  EXPECT_EQ(search.lowestMatch(std::string_view()), -1);  // no bytes at all
  const auto firstLine = [&search](std::string_view text) {
    return search.firstLine(text.data(), text.data() + text.size());
  };
  const std::string crlf = "nothing here\r\nnor here\r\n";
  EXPECT_EQ(firstLine(crlf).at, crlf.data() + crlf.size());
  const std::string lone = "RI\rNG\r\n";
  EXPECT_EQ(firstLine(lone).at, lone.data() + 2);
  EXPECT_EQ(firstLine(lone).textEnd, nullptr);
  const std::string second = "a line\nthen bytes apx. RING\r\n";
  const LineFilter::Found hit = firstLine(second);
  EXPECT_EQ(hit.at, second.data() + second.find("then"));  // the start of the line
  EXPECT_EQ(hit.mark, 1);
  EXPECT_EQ(hit.textEnd, second.data() + second.size() - 2);
  const std::string nul = std::string("RING \0 CONNECT\n", 16);
  EXPECT_EQ(firstLine(nul).textEnd, nullptr);
  // A NUL only cuts texts off: a line with one and no text is passed over.
  const std::string nulOnly = std::string("a\0b\nRING\n", 10);
  EXPECT_EQ(firstLine(nulOnly).at, nulOnly.data() + 4);
  EXPECT_EQ(firstLine(nulOnly).mark, 1);
}

// Texts of two bytes, one and none are screened too: a short one is found
// at every place of a line, the last byte included; an empty one is in
// every line, the empty line too, and hides every text after it.
TEST(MultiSearch, FindsShortAndEmptyTexts) {
  for (ScreenEngine engine : {fastestScreenEngine(), ScreenEngine::portable}) {
    const std::vector<std::string_view> shortTexts = {"CONNECT", "zq", "@", "RING"};
    const MultiSearch search = *MultiSearch::make(shortTexts, engine);
    for (std::size_t at = 0; at < 70; ++at) {
      std::string line(70, '.');
      EXPECT_EQ(search.lowestMatch(line.replace(at, 1, "@")), 2) << at;
      if (at + 2 <= 70) {
        EXPECT_EQ(search.lowestMatch(std::string(70, '.').replace(at, 2, "zq")), 1) << at;
      }
      // \xE9 after the short text: any byte follows a short key.
      EXPECT_EQ(search.lowestMatch(std::string(70, '\xE9').replace(at, 1, "@")), 2) << at;
    }
    EXPECT_EQ(search.lowestMatch("z q RING"), 3);
    const std::string lines = "nothing\nbut @\r\n";
    const LineFilter::Found hit = search.firstLine(lines.data(), lines.data() + lines.size());
    EXPECT_EQ(hit.at, lines.data() + 8);
    EXPECT_EQ(hit.mark, 2);

    const std::vector<std::string_view> withEmpty = {"CONNECT", "RING", "", "@"};
    const MultiSearch every = *MultiSearch::make(withEmpty, engine);
    EXPECT_EQ(every.lowestMatch("a RING"), 1);
    EXPECT_EQ(every.lowestMatch("a @"), 2);
    EXPECT_EQ(every.lowestMatch(""), 2);
    const std::string log = "\nx RING\r\n";
    LineFilter::Found first = every.firstLine(log.data(), log.data() + log.size());
    EXPECT_EQ(first.at, log.data());
    EXPECT_EQ(first.textEnd, log.data());
    EXPECT_EQ(first.mark, 2);
    first = every.firstLine(log.data() + 1, log.data() + log.size());
    EXPECT_EQ(first.textEnd, log.data() + log.size() - 2);
    EXPECT_EQ(first.mark, 1);
  }
}

}  // namespace
