#include "analyzer/web/history.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>

#include "analyzer/web/json_reader.h"
#include "analyzer/web/report_json.h"
#include "common/console/console.h"
#include "common/console/exit_status.h"
#include "common/file/env.h"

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

bool readTrendPoint(std::string_view entry, std::vector<std::string>& lines, TrendPoint& point) {
  if (entry.empty() || entry.front() != '{') return false;
  bool format = false;
  std::string lastDay;
  std::string generated;
  std::string until;
  bool since = false;
  const bool json = readJson(entry, [&](std::string_view path, const JsonScalar& scalar) {
    const bool number = scalar.kind == JsonScalar::Kind::number;
    const bool text = scalar.kind == JsonScalar::Kind::string;
    if (path == "format" && number) format = true;
    else if (path == "lines[]" && text) lines.push_back(scalar.text);
    else if (path == "period.last" && text) lastDay = scalar.text.substr(0, 10);
    else if (path == "generated" && text) {
      generated = scalar.text.substr(0, 10);
      if (scalar.text.size() >= 16 && scalar.text[10] == 'T') point.time = scalar.text.substr(11, 5);
    }
    else if (path == "until" && text) until = scalar.text.substr(0, 10);
    else if (path == "since" && text) since = true;
    else if (path == "connects.total" && number) point.connects = scalar.number;
    else if (path == "sessions.bbs" && number) point.bbsSessions = scalar.number;
    else if (path == "sessions.mail" && number) point.mailSessions = scalar.number;
    else if (path == "transfers.bbs.bytes" && number && !scalar.negative) point.bbsBytes = scalar.magnitude;
    else if (path == "transfers.mail.bytes" && number && !scalar.negative) point.mailBytes = scalar.magnitude;
  });
  point.ofPeriod = since || !until.empty();
  point.day = !until.empty() ? until : lastDay.empty() ? generated : lastDay;
  return json && format;
}

HistoryTrend::HistoryTrend(std::vector<std::string> lines) : lines_(std::move(lines)) {
  std::sort(lines_.begin(), lines_.end());
}

bool HistoryTrend::takeEarlier(std::string_view line) {
  std::vector<std::string> lines;
  TrendPoint point;
  if (!readTrendPoint(line, lines, point)) return false;
  std::sort(lines.begin(), lines.end());
  if (lines == lines_ && !filled()) points_.push_front(std::move(point));
  return true;
}

void HistoryTrend::add(TrendPoint point) {
  points_.push_back(std::move(point));
  if (points_.size() > kRuns) points_.pop_front();
}

KeptHistory::KeptHistory(std::string path, std::vector<std::string> lines)
    : path_(std::move(path)), trend_(std::move(lines)) {}

KeptHistory::~KeptHistory() = default;

int KeptHistory::fail(Console& console, Env& env, std::string_view reason, bool reading, std::string_view hint) {
  if (reading)
    console.cannotRead(path_);
  else
    console.cannotWrite(path_);
  console.explain(env.shownPath(path_), reason, hint);
  return kExitHistory;
}

int KeptHistory::noHistory(Console& console, Env& env, std::string_view reason) {
  console.error("***ERROR: " + path_ + " is no history of VeltoLA!***\n");
  console.explain(env.shownPath(path_), reason, "--history keeps VeltoLA's runs in a file of their own: name a new one");
  return kExitHistory;
}

bool KeptHistory::take(std::string_view line) {
  std::string copy;
  return blank(line) || trend_.takeEarlier(withoutCarriageReturns(line, copy));
}

namespace {

// The lines of a file from its last to its first, each without its line
// feed: the text after the last line feed first (empty when the file ends
// with one).  Holds the line being read and a block at most.
class LinesFromTheEnd {
 public:
  enum class Read { line, none, failed, tooLong };

  LinesFromTheEnd(AppendFile& file, std::uint64_t size) : file_(file), start_(size) {}

  // The line before the last one given, and where it starts.
  Read previous(std::string& line, std::uint64_t& at) {
    if (done_) return Read::none;
    for (;;) {
      const std::size_t lineFeed = held_.rfind('\n');
      if (lineFeed != std::string::npos) {
        line.assign(held_, lineFeed + 1);
        held_.resize(lineFeed);
        at = start_ + lineFeed + 1;
        return Read::line;
      }
      if (start_ == 0) {
        line.swap(held_);
        held_.clear();
        at = 0;
        done_ = true;
        return Read::line;
      }
      if (held_.size() > kLongestEntry) return Read::tooLong;
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kReadBlock, start_));
      std::string block(n, '\0');
      const std::optional<std::size_t> got = file_.readAt(start_ - n, block.data(), n);
      if (!got || *got != n) return Read::failed;  // it cannot have shrunk: it is locked
      start_ -= n;
      held_.insert(0, block);
    }
  }

 private:
  AppendFile& file_;
  std::uint64_t start_;  // of the bytes held
  std::string held_;     // the file's bytes from start_ not yet given
  bool done_ = false;
};

// Whether a line is the start of an entry, or more of one: what an append
// that a crash cut short leaves.
bool cutAppend(std::string_view line) {
  return !line.empty() && (line.starts_with(kHistoryEntryStart) || kHistoryEntryStart.starts_with(line));
}

// The number of the line that starts at offset, counting from 1.
std::optional<std::uint64_t> lineNumberAt(AppendFile& file, std::uint64_t offset) {
  std::uint64_t number = 1;
  std::string block(kReadBlock, '\0');
  for (std::uint64_t at = 0; at < offset;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kReadBlock, offset - at));
    const std::optional<std::size_t> got = file.readAt(at, block.data(), n);
    if (!got || *got != n) return std::nullopt;
    number += static_cast<std::uint64_t>(std::count(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n), '\n'));
    at += n;
  }
  return number;
}

}  // namespace

int KeptHistory::read(Console& console, Env& env) {
  console.flush();  // another run's lock may make the open wait
  Opened<AppendFile> opened = env.openToAppend(path_);
  if (!opened.file)
    return fail(console, env, opened.reason, true, opened.error == EWOULDBLOCK ? "run again when it ends" : "");
  file_ = std::move(opened.file);
  keep_ = file_->size();
  // The file is read from its end, and only as far back as the runs drawn.
  LinesFromTheEnd lines(*file_, keep_);
  std::string line;
  std::uint64_t at = 0;
  for (bool last = true; !trend_.filled(); last = false) {
    const LinesFromTheEnd::Read read = lines.previous(line, at);
    if (read == LinesFromTheEnd::Read::none) break;
    if (read == LinesFromTheEnd::Read::failed) return fail(console, env, kReadFailed, true);
    if (read == LinesFromTheEnd::Read::tooLong) return noHistory(console, env, "a line longer than 1 MiB is no entry");
    if (read == LinesFromTheEnd::Read::line && take(line)) {
      // A last line without its line feed that is an entry stays.
      if (last && !line.empty()) needsLineFeed_ = true;
      continue;
    }
    // A last line without its line feed that begins as every entry begins
    // is the cut end of an append: the next entry takes its place.  Any
    // other line that is no entry makes the file no history.
    if (last && cutAppend(line)) {
      keep_ = at;
      continue;
    }
    const std::optional<std::uint64_t> number = lineNumberAt(*file_, at);
    if (!number) return fail(console, env, kReadFailed, true);
    return noHistory(console, env, "line " + std::to_string(*number) + " is no entry of VeltoLA's history");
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
