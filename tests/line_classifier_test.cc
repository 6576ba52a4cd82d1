#include "analyzer/scan/line_classifier.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "common/file/memory_env.h"

namespace {

PatternTable patternsFrom(const std::vector<std::string>& texts) {
  PatternTable patterns;
  for (std::size_t slot = 0; slot < patterns.slots.size(); ++slot) patterns.slots[slot] = texts[slot % texts.size()];
  return patterns;
}

int firstRowIn(const PatternTable& patterns, std::string_view line) {
  for (std::size_t row = 0; row < patterns.slots.size(); ++row)
    if (line.find(patterns.slots[row]) != std::string_view::npos) return static_cast<int>(row);
  return line.find(transferMarker) != std::string_view::npos ? kTransferRow : kNoRow;
}

using Rows = std::vector<std::pair<std::string, int>>;

// The lines that match a row, with their rows, read and classified one by
// one as text.
Rows lineByLine(const std::string& log, const PatternTable& patterns) {
  LineReader reader(1000, LineReader::LongLine::skipRest, 4096);
  EXPECT_TRUE(reader.open(fileOf(log)));
  Rows rows;
  while (!reader.atEnd()) {
    const std::string line(reader.readLine());
    if (const int row = firstRowIn(patterns, line); row != kNoRow) rows.emplace_back(line, row);
  }
  return rows;
}

// The same, with the classifier telling the reader which lines to skip.
Rows screened(const std::string& log, const PatternTable& patterns) {
  LineReader reader(1000, LineReader::LongLine::skipRest, 4096);
  EXPECT_TRUE(reader.open(fileOf(log)));
  LineClassifier classifier(patterns);
  Rows rows;
  while (!reader.atEnd()) {
    const LineReader::FilteredLine read = reader.readInterestingLine(classifier);
    const int row = classifier.classify(read.text);
    if (read.mark) {
      EXPECT_EQ(*read.mark, row) << read.text;  // the screen's row is the line's
    }
    if (row != kNoRow) rows.emplace_back(std::string(read.text), row);
  }
  return rows;
}

// Random logs built from pieces of the texts sought, CRs, NULs, line feeds
// and long runs: skipping lines by the screen finds exactly the lines, and
// the rows, that reading every line as text finds.
TEST(LineClassifier, SkippingByTheScreenChangesNoResult) {
  std::mt19937 random(7);
  const std::vector<std::string> texts = {"CONNECT", "RING", "Lost carrier", "+++ NNTP +++", "ab\xE9", "xyz"};
  const PatternTable patterns = patternsFrom(texts);
  const std::vector<std::string> pieces = {"CONN", "ECT", "RI", "NG", "Lost ", "carrier", "+++", " NNTP ", "ab",
                                           "\xE9", "xy", "z", "bytes", " apx.", "\r", "\r\n", "\n", std::string(1, '\0'),
                                           " ", "0123456789", std::string(990, '.')};
  for (int round = 0; round < 200; ++round) {
    std::string log;
    const std::size_t count = random() % 400;
    for (std::size_t i = 0; i < count; ++i) log += pieces[random() % pieces.size()];
    ASSERT_EQ(screened(log, patterns), lineByLine(log, patterns)) << "round " << round;
  }
}

// The row of a line, found in one pass or row by row.
int classifyBy(const LineClassifier& classifier, bool onePass, std::string_view line) {
  return onePass ? classifier.classify(line) : classifier.classifyRowByRow(line);
}

// Every row is found, in one pass or row by row: a line holding only its
// text is of that row, and a line holding the texts of two rows is of the
// first.
TEST(LineClassifier, FindsEveryRowInEitherWay) {
  PatternTable patterns;
  for (std::size_t slot = 0; slot < patterns.slots.size(); ++slot)
    patterns.slots[slot] = std::string("<").append(1, static_cast<char>('A' + slot)).append(" text>");
  std::vector<std::string> rowTexts(patterns.slots.begin(), patterns.slots.end());
  rowTexts.emplace_back(transferMarker);
  const LineClassifier classifier(patterns);
  for (const bool onePass : {true, false}) {
    for (std::size_t row = 0; row < rowTexts.size(); ++row) {
      const std::string line = "22-12-26 04:48:32 " + rowTexts[row] + " and more";
      EXPECT_EQ(classifyBy(classifier, onePass, line), static_cast<int>(row)) << line << (onePass ? " one pass" : "");
      for (std::size_t later = row + 1; later < rowTexts.size(); ++later)
        EXPECT_EQ(classifyBy(classifier, onePass, rowTexts[later] + " " + rowTexts[row]), static_cast<int>(row))
            << later;
    }
    EXPECT_EQ(classifyBy(classifier, onePass, "22-12-26 04:48:32 <text> bytes apx"), kNoRow);
  }
}

// Texts of any length are found in one pass, the empty one (in every line)
// too.
TEST(LineClassifier, FindsTextsOfAnyLength) {
  for (const std::string& shortText : {std::string(), std::string("q"), std::string("zq")}) {
    PatternTable patterns = patternsFrom({"CONNECT", "RING"});
    patterns[Slot::lostCarrier] = shortText;
    const LineClassifier classifier(patterns);
    for (const bool onePass : {true, false}) {
      EXPECT_EQ(classifyBy(classifier, onePass, "a RING"), 1);
      EXPECT_EQ(classifyBy(classifier, onePass, "nothing"), shortText.empty() ? 3 : kNoRow);
      EXPECT_EQ(classifyBy(classifier, onePass, "xzqx"), 3);
      EXPECT_EQ(classifyBy(classifier, onePass, ""), shortText.empty() ? 3 : kNoRow);
    }
  }
}

}  // namespace
