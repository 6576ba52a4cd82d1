// Which row of the scan table a log line belongs to.
#pragma once

#include <string_view>

#include "analyzer/scan/multi_search.h"
#include "analyzer/scan/pattern_table.h"
#include "common/file/line_reader.h"

// The text whose presence marks a file-transfer line.
inline constexpr std::string_view transferMarker = "bytes apx.";

// Rows 0 to 15 are the pattern slots in slot order, then the transfer marker.
inline constexpr int kTransferRow = kSlotCount;
inline constexpr int kNoRow = -1;

// Finds the first row, in row order, whose text the line contains (a
// byte-exact substring test; an empty text is in every line).  All rows are
// tried in one pass over the line, whatever their texts' lengths, and the
// classifier can also tell the reader which lines match no row at all: as a
// filter it marks the line it points the reader to with that line's row,
// found in the same pass.  Holds a reference to the patterns, which must
// outlive it.
class LineClassifier final : public LineFilter {
 public:
  explicit LineClassifier(const PatternTable& patterns);

  int classify(std::string_view line) const;
  // The same row, found by trying the rows' texts one after another: the
  // reference the one-pass search is tested against.
  int classifyRowByRow(std::string_view line) const;

  Found firstInteresting(const char* begin, const char* end) override;

 private:
  const PatternTable& patterns_;
  const MultiSearch search_;
};
