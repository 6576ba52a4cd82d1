#include "analyzer/line_classifier.h"

#include <vector>

namespace {

// The texts of the rows, in row order, when all can be searched at once.
std::optional<std::vector<std::string_view>> rowTexts(const PatternTable& patterns) {
  std::vector<std::string_view> texts(patterns.slots.begin(), patterns.slots.end());
  texts.push_back(transferMarker);
  for (std::string_view text : texts)
    if (text.size() < MultiSearch::kMinLength) return std::nullopt;
  return texts;
}

}  // namespace

LineClassifier::LineClassifier(const PatternTable& patterns, bool screen) : patterns_(patterns) {
  if (!screen) return;
  if (auto texts = rowTexts(patterns)) search_.emplace(*texts);
}

int LineClassifier::classify(std::string_view line) {
  if (!search_) return classifyRowByRow(line);
  // The line the screen found and saw whole, handed on as it stands in the
  // file: its lowest row is already known.
  const bool known = lastHit_ && lastHit_->textEnd != nullptr && lastHit_->textEnd == line.data() + line.size();
  const int row = known ? lastHit_->index : search_->lowestMatch(line);
  lastHit_.reset();
  return row;
}

int LineClassifier::classifyRowByRow(std::string_view line) const {
  for (int row = 0; row < kSlotCount; ++row) {
    if (line.find(patterns_.slots[static_cast<std::size_t>(row)]) != std::string_view::npos) return row;
  }
  if (line.find(transferMarker) != std::string_view::npos) return kTransferRow;
  return kNoRow;
}

LineFilter::Found LineClassifier::firstInteresting(const char* begin, const char* end) {
  lastHit_ = search_->firstLine(begin, end);
  return {lastHit_->at, lastHit_->textEnd};
}
