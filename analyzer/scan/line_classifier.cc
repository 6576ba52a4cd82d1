/*
 * Assigns a log line to the lowest-numbered row whose text it contains. The constructor builds one
 * search over all rows' texts, which classify uses on single lines and firstInteresting on a
 * buffer.
 */
#include "analyzer/scan/line_classifier.h"

#include <vector>

namespace {

// The texts of the rows, in row order.
std::vector<std::string_view> rowTexts(const PatternTable& patterns) {
  // A text's position in this list is its row number, so the transfer marker must come last to get
  // kTransferRow.
  std::vector<std::string_view> texts(patterns.slots.begin(), patterns.slots.end());
  texts.push_back(transferMarker);
  return texts;
}

}  // namespace

// Rows count from 0, so the last row plus one is the number of texts.
static_assert(kTransferRow + 1 <= static_cast<int>(MultiSearch::kMaxTexts), "every row's text is searched at once");

LineClassifier::LineClassifier(const PatternTable& patterns)
    : patterns_(patterns), search_(*MultiSearch::make(rowTexts(patterns))) {}

int LineClassifier::classify(std::string_view line) const { return search_.lowestMatch(line); }

int LineClassifier::classifyRowByRow(std::string_view line) const {
  for (int row = 0; row < kSlotCount; ++row) {
    if (line.find(patterns_.slots[static_cast<std::size_t>(row)]) != std::string_view::npos) return row;
  }
  if (line.find(transferMarker) != std::string_view::npos) return kTransferRow;
  return kNoRow;
}

LineFilter::Found LineClassifier::firstInteresting(const char* begin, const char* end) {
  return search_.firstLine(begin, end);
}
