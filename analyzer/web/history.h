// The history of runs an operator keeps with --history FILE: one JSON
// object a line (JSON Lines), each the JSON of one run without its file
// tables and name lists, oldest first.  A run adds its entry at the end,
// under the file's lock, so runs at once keep every entry.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// What the page draws of one run: when it was (the last day of the period
// it asked for, else the last day its logs give, else the day it ran) and
// its totals.
struct TrendPoint {
  std::string day;  // "YYYY-MM-DD"
  std::string time;  // "HH:MM", when the run was (its "generated"), or empty
  bool ofPeriod = false;  // day is the last of the period the run asked for
  std::int64_t connects = 0;
  std::int64_t bbsSessions = 0;
  std::int64_t mailSessions = 0;
  std::uint64_t bbsBytes = 0;
  std::uint64_t mailBytes = 0;
};

// The history's last runs of one set of lines, read from the file's end:
// neither memory nor time grows with the history.
class HistoryTrend {
 public:
  static constexpr std::size_t kRuns = 90;  // drawn, this run's included

  // lines: the run's own, as typed; the set counts, not the order.
  explicit HistoryTrend(std::vector<std::string> lines);

  // Takes one line of the file, the one before those taken so far: false
  // when it is no entry of this program's (not one JSON object, or one
  // without "format").
  bool takeEarlier(std::string_view line);
  // Whether the earlier runs drawn beside this one are all taken.
  bool filled() const { return points_.size() + 1 >= kRuns; }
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

class AppendFile;
class Console;
class Env;

// A history kept through one run: opened under its lock and read, before
// the page that draws it; added to once the page and the JSON are in place.
// The lock is held from the read to the end of the run.
class KeptHistory {
 public:
  // lines: the run's own, as typed.
  KeptHistory(std::string path, std::vector<std::string> lines);
  ~KeptHistory();

  // Opens the history (made when there is none) and reads it into the
  // trend, from its end back as far as the runs the page draws.  Blank
  // lines are skipped; a last line without its line feed that is no entry
  // is the end of an append a crash cut short, and the next entry takes its
  // place.  0, or the history's status once the console has said why: it
  // cannot be opened or read, or a line read is no entry (nothing is
  // changed then).
  int read(Console& console, Env& env);
  const HistoryTrend& trend() const { return trend_; }

  // Adds this run's entry, as its last line and as the trend's last point;
  // 0, or the history's status once the console has said why (the history
  // is then as it was).
  void addPoint(std::string_view entry);
  int store(Console& console, Env& env, std::string_view entry);

 private:
  int fail(Console& console, Env& env, std::string_view reason, bool reading, std::string_view hint = {});
  // The file opened, but holds what is no entry.
  int noHistory(Console& console, Env& env, std::string_view reason);
  // Takes one whole line of the file; false when it is no entry.
  bool take(std::string_view line);

  const std::string path_;
  HistoryTrend trend_;
  std::unique_ptr<AppendFile> file_;
  std::uint64_t keep_ = 0;        // the bytes of whole lines, to add after
  bool needsLineFeed_ = false;    // the last of them lacks its line feed
};
