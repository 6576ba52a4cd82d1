// The history of runs an operator keeps with --history FILE: one JSON
// object a line (JSON Lines), each the JSON of one run without its file
// tables and name lists, oldest first.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

// What the page draws of one run: when it was (the last day its logs give,
// else the day it ran) and its totals.
struct TrendPoint {
  std::string day;  // "YYYY-MM-DD"
  std::int64_t connects = 0;
  std::int64_t bbsSessions = 0;
  std::int64_t mailSessions = 0;
  std::int64_t bbsBytes = 0;
  std::int64_t mailBytes = 0;
};

// The history read line by line, keeping only the last runs of one set of
// lines: memory does not grow with the history.
class HistoryTrend {
 public:
  static constexpr std::size_t kRuns = 90;  // drawn, this run's included

  // lines: the run's own, as typed; the set counts, not the order.
  explicit HistoryTrend(std::vector<std::string> lines);

  // Takes one line of the file: false when it is no entry of this program's
  // (not one JSON object, or one without "format").
  bool take(std::string_view line);
  // Adds this run's own point, last.
  void add(TrendPoint point);
  // The points, oldest first; at most kRuns.
  const std::deque<TrendPoint>& points() const { return points_; }

 private:
  std::vector<std::string> lines_;  // sorted
  std::deque<TrendPoint> points_;
};

// The point an entry's text gives, for the page: used for this run's own
// entry too, so that both are read alike.
bool readTrendPoint(std::string_view entry, std::vector<std::string>& lines, TrendPoint& point);
