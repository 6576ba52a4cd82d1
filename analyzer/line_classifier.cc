#include "analyzer/line_classifier.h"

#include <functional>
#include <utility>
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

LineClassifier::LineClassifier(const PatternTable& patterns) : patterns_(patterns) {
  if (auto texts = rowTexts(patterns)) search_.emplace(*texts);
}

int LineClassifier::classify(std::string_view line) {
  if (!search_) return classifyRowByRow(line);
  const std::optional<MultiSearch::Hit> hit = std::exchange(lastHit_, std::nullopt);
  const char* const begin = line.data();
  const char* const end = begin + line.size();
  // The line's text keeps the raw bytes before the hit where they stood (a
  // lone CR there would have been the hit), and none of them starts a text:
  // when the text hit lies inside the line as read, only the rest can hold
  // a lower row.
  const std::less_equal<const char*> notAfter;
  if (hit && hit->index >= 0 && notAfter(begin, hit->begin) && notAfter(hit->end, end)) {
    if (hit->index == 0) return 0;  // no row comes before the first
    const int rest = search_->lowestFrom(begin, hit->at + 1, end);
    return rest >= 0 && rest < hit->index ? rest : hit->index;
  }
  return search_->lowestMatch(line);
}

int LineClassifier::classifyRowByRow(std::string_view line) const {
  for (int row = 0; row < kSlotCount; ++row) {
    if (line.find(patterns_.slots[static_cast<std::size_t>(row)]) != std::string_view::npos) return row;
  }
  if (line.find(transferMarker) != std::string_view::npos) return kTransferRow;
  return kNoRow;
}

const char* LineClassifier::firstInteresting(const char* begin, const char* end) {
  lastHit_ = search_->firstHit(begin, end);
  return lastHit_->at;
}
