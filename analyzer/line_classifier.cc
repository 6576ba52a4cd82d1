#include "analyzer/line_classifier.h"

LineClassifier::LineClassifier(const PatternTable& patterns) : patterns_(patterns) {}

int LineClassifier::classify(std::string_view line) const {
  for (int row = 0; row < kSlotCount; ++row) {
    if (line.find(patterns_.slots[static_cast<std::size_t>(row)]) != std::string_view::npos) return row;
  }
  if (line.find(transferMarker) != std::string_view::npos) return kTransferRow;
  return kNoRow;
}
