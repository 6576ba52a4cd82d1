#include "analyzer/web/history.h"

#include <algorithm>
#include <memory>

#include "analyzer/web/json_reader.h"
#include "common/console/console.h"
#include "common/console/exit_status.h"
#include "common/file/env.h"

bool readTrendPoint(std::string_view entry, std::vector<std::string>& lines, TrendPoint& point) {
  if (entry.empty() || entry.front() != '{') return false;
  bool format = false;
  std::string lastDay;
  std::string generated;
  std::string until;
  const bool json = readJson(entry, [&](std::string_view path, const JsonScalar& scalar) {
    const bool number = scalar.kind == JsonScalar::Kind::number;
    const bool text = scalar.kind == JsonScalar::Kind::string;
    if (path == "format" && number) format = true;
    else if (path == "lines[]" && text) lines.push_back(scalar.text);
    else if (path == "period.last" && text) lastDay = scalar.text.substr(0, 10);
    else if (path == "generated" && text) generated = scalar.text.substr(0, 10);
    else if (path == "until" && text) until = scalar.text.substr(0, 10);
    else if (path == "since" && text) point.ofPeriod = true;
    else if (path == "connects.total" && number) point.connects = scalar.number;
    else if (path == "sessions.bbs" && number) point.bbsSessions = scalar.number;
    else if (path == "sessions.mail" && number) point.mailSessions = scalar.number;
    else if (path == "transfers.bbs.bytes" && number) point.bbsBytes = scalar.number;
    else if (path == "transfers.mail.bytes" && number) point.mailBytes = scalar.number;
  });
  point.ofPeriod = point.ofPeriod || !until.empty();
  point.day = !until.empty() ? until : lastDay.empty() ? generated : lastDay;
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
  if (lines == lines_) add(std::move(point));
  return true;
}

void HistoryTrend::add(TrendPoint point) {
  points_.push_back(std::move(point));
  if (points_.size() > kRuns) points_.pop_front();
}

namespace {

// The longest line a history may hold, and the blocks it is read in.
constexpr std::size_t kLongestEntry = 1024 * 1024;
constexpr std::size_t kReadBlock = 64 * 1024;

// A line as the history's text holds it: without CRs, so that a history
// edited with CR LF line ends reads alike.
std::string_view withoutCarriageReturns(std::string_view line, std::string& copy) {
  if (line.find('\r') == std::string_view::npos) return line;
  copy.clear();
  for (const char c : line)
    if (c != '\r') copy += c;
  return copy;
}

bool blank(std::string_view line) {
  return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

}  // namespace

KeptHistory::KeptHistory(std::string path, std::vector<std::string> lines)
    : path_(std::move(path)), trend_(std::move(lines)) {}

KeptHistory::~KeptHistory() = default;

int KeptHistory::fail(Console& console, Env& env, std::string_view reason, bool reading) {
  if (reading)
    console.cannotRead(path_);
  else
    console.cannotWrite(path_);
  console.explain(env.shownPath(path_), reason);
  return kExitHistory;
}

bool KeptHistory::take(std::string_view line) {
  std::string copy;
  return blank(line) || trend_.take(withoutCarriageReturns(line, copy));
}

int KeptHistory::read(Console& console, Env& env) {
  console.flush();  // another run's lock may make the open wait
  Opened<AppendFile> opened = env.openToAppend(path_);
  if (!opened.file) return fail(console, env, opened.reason, true);
  file_ = std::move(opened.file);
  const auto noEntry = [&](std::uint64_t number) {
    return fail(console, env, "line " + std::to_string(number) + " is no entry of VeltoLA's history", true);
  };
  std::unique_ptr<char[]> block(new char[kReadBlock]);
  std::string line;  // the bytes after the last line feed read
  std::uint64_t total = 0;
  std::uint64_t number = 1;
  for (;;) {
    const std::optional<std::size_t> got = file_->read(block.get(), kReadBlock);
    if (!got) return fail(console, env, kReadFailed, true);
    if (*got == 0) break;
    total += *got;
    std::string_view rest(block.get(), *got);
    for (std::size_t lineFeed = rest.find('\n'); lineFeed != std::string_view::npos; lineFeed = rest.find('\n')) {
      std::string_view whole = rest.substr(0, lineFeed);
      if (!line.empty()) whole = line.append(whole);
      if (whole.size() >= kLongestEntry || !take(whole)) return noEntry(number);
      line.clear();
      rest.remove_prefix(lineFeed + 1);
      ++number;
    }
    if (line.size() + rest.size() >= kLongestEntry) return noEntry(number);
    line.append(rest);
  }
  keep_ = total;
  // A last line without its line feed: an entry, or the cut end of an append.
  if (!line.empty()) {
    if (take(line))
      needsLineFeed_ = true;
    else
      keep_ = total - line.size();
  }
  return 0;
}

void KeptHistory::addPoint(std::string_view entry) {
  std::vector<std::string> lines;
  TrendPoint point;
  if (readTrendPoint(entry, lines, point)) trend_.add(std::move(point));
}

int KeptHistory::store(Console& console, Env& env, std::string_view entry) {
  // The entry ends with its own line feed.
  std::string bytes = needsLineFeed_ ? "\n" : "";
  bytes.append(entry);
  if (!file_->append(keep_, bytes)) return fail(console, env, file_->failure(), false);
  return 0;
}
