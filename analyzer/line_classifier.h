// Which row of the scan table a log line belongs to.
#pragma once

#include <string_view>

#include "analyzer/pattern_table.h"

// The text whose presence marks a file-transfer line.
inline constexpr std::string_view transferMarker = "bytes apx.";

// Rows 0 to 15 are the pattern slots in slot order, then the transfer marker.
inline constexpr int kTransferRow = kSlotCount;
inline constexpr int kNoRow = -1;

// Finds the first row, in row order, whose text the line contains (a
// byte-exact substring test; an empty text is in every line).  Holds a
// reference to the patterns, which must outlive it.
class LineClassifier {
 public:
  explicit LineClassifier(const PatternTable& patterns);
  int classify(std::string_view line) const;

 private:
  const PatternTable& patterns_;
};
