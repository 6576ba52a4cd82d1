/*
 * Turns history entries into trend points and keeps the latest ones whose lines match this run's.
 * take reads an entry, compares its sorted lines with the sorted set from the constructor, and
 * passes a match to add, which limits the number kept.
 */
#include "analyzer/history.h"

#include <algorithm>

#include "analyzer/json_reader.h"

// Lines are appended to what the caller passes, and both outputs may be partly filled when the
// result is false.
bool readTrendPoint(std::string_view entry, std::vector<std::string>& lines, TrendPoint& point) {
  if (entry.empty() || entry.front() != '{') return false;
  bool format = false;
  std::string lastDay;
  std::string generated;
  const bool json = readJson(entry, [&](std::string_view path, const JsonScalar& scalar) {
    const bool number = scalar.kind == JsonScalar::Kind::number;
    const bool text = scalar.kind == JsonScalar::Kind::string;
    // A known path with a value of the wrong kind is ignored, so its figure keeps the value it
    // came with.
    if (path == "format" && number) format = true;
    else if (path == "lines[]" && text) lines.push_back(scalar.text);
    else if (path == "period.last" && text) lastDay = scalar.text.substr(0, 10);
    else if (path == "generated" && text) generated = scalar.text.substr(0, 10);
    else if (path == "connects.total" && number) point.connects = scalar.number;
    else if (path == "sessions.bbs" && number) point.bbsSessions = scalar.number;
    else if (path == "sessions.mail" && number) point.mailSessions = scalar.number;
    else if (path == "transfers.bbs.bytes" && number) point.bbsBytes = scalar.number;
    else if (path == "transfers.mail.bytes" && number) point.mailBytes = scalar.number;
  });
  point.day = lastDay.empty() ? generated : lastDay;
  return json && format;
}

HistoryTrend::HistoryTrend(std::vector<std::string> lines) : lines_(std::move(lines)) {
  std::sort(lines_.begin(), lines_.end());
}

bool HistoryTrend::take(std::string_view line) {
  std::vector<std::string> lines;
  TrendPoint point;
  if (!readTrendPoint(line, lines, point)) return false;
  std::sort(lines.begin(), lines.end());
  // An entry for other lines is still valid: it is left out, yet the result is true.
  if (lines == lines_) add(std::move(point));
  return true;
}

void HistoryTrend::add(TrendPoint point) {
  points_.push_back(std::move(point));
  // Each call adds one point, so dropping one is enough: the 91st pushes out the oldest.
  if (points_.size() > kRuns) points_.pop_front();
}
