#include "analyzer/scan/run_detail.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_map>

void Activity::seeLine(std::string_view line) {
  constexpr std::size_t kDate = 9;  // "MM/DD/YY "
  constexpr std::size_t kTime = 8;  // "HH:MM:SS"
  if (line.size() < kDate + kTime) return;
  const char* const text = line.data();
  // A line of the day the last one read was, when that day lies within the
  // period's ends, cannot move them.
  if (middleDayKnown_ && std::memcmp(text, middleDay_, kDate) == 0) return;
  if (first) {
    const bool lastDay = std::memcmp(text, lastText_, kDate) == 0;
    const bool firstDay = std::memcmp(text, firstText_, kDate) == 0;
    const bool afterLast = lastDay && std::memcmp(text + kDate, lastText_ + kDate, kTime) > 0;
    const bool beforeFirst = firstDay && std::memcmp(text + kDate, firstText_ + kDate, kTime) < 0;
    // On a day of the period's ends, only a time past an end can move it,
    // and then the end's time alone changes.
    if ((lastDay || firstDay) && !afterLast && !beforeFirst) return;
    if (afterLast != beforeFirst) {
      Stamp& end = afterLast ? *last : *first;
      if (takeTimeOf(line, end)) {
        std::memcpy((afterLast ? lastText_ : firstText_) + kDate, text + kDate, kTime);
      }
      return;
    }
  }
  const std::optional<Stamp> stamp = stampOf(line);
  if (!stamp) return;
  const std::uint64_t key = stamp->key();
  constexpr std::uint64_t kDayKey = 1000000;  // a key's date part: key / kDayKey
  if (first && key / kDayKey > first->key() / kDayKey && key / kDayKey < last->key() / kDayKey) {
    std::memcpy(middleDay_, text, kDate);
    middleDayKnown_ = true;
  }
  if (!first || key < first->key()) {
    first = stamp;
    std::memcpy(firstText_, text, sizeof firstText_);
  }
  if (!last || key > last->key()) {
    last = stamp;
    std::memcpy(lastText_, text, sizeof lastText_);
  }
}

void Activity::seeConnect(std::string_view line) {
  if (const std::optional<int> hour = hourOf(line)) {
    ++connectsByHour[static_cast<std::size_t>(*hour)];
    hourKnown = true;
  }
  if (const std::optional<Stamp> stamp = stampOf(line)) ++connectsByDay[stamp->date()];
}

namespace {

// The columns a dated lead-in fills: "MM/DD/YY HH:MM:SS".
constexpr std::ptrdiff_t kLeadInLength = 17;

// The first 17 characters of the text of a line as it stands in the file
// (to its line feed, not included): its CRs are not part of its text, and a
// NUL ends the text.  Most lines hold neither among them, and are read as
// they stand; else the text is made in copy.
std::string_view leadInText(const char* begin, const char* end, char (&copy)[kLeadInLength]) {
  const std::string_view stored(begin, static_cast<std::size_t>(std::min(end - begin, kLeadInLength)));
  if (stored.find('\r') == std::string_view::npos && stored.find('\0') == std::string_view::npos) return stored;
  std::size_t length = 0;
  for (const char* c = begin; c < end && *c != '\0' && length < sizeof copy; ++c)
    if (*c != '\r') copy[length++] = *c;
  return {copy, length};
}

}  // namespace

void Activity::takeIn(const Activity& other) {
  for (std::size_t hour = 0; hour < connectsByHour.size(); ++hour) connectsByHour[hour] += other.connectsByHour[hour];
  hourKnown = hourKnown || other.hourKnown;
  for (const auto& [day, count] : other.connectsByDay) connectsByDay[day] += count;
  if (other.first && (!first || other.first->key() < first->key())) {
    first = other.first;
    std::memcpy(firstText_, other.firstText_, sizeof firstText_);
  }
  if (other.last && (!last || other.last->key() > last->key())) {
    last = other.last;
    std::memcpy(lastText_, other.lastText_, sizeof lastText_);
  }
  middleDayKnown_ = false;  // the ends moved: no day is known to lie within
}

namespace {

void addTransfers(TransferDetail& sum, const TransferDetail& next) {
  sum.count += next.count;
  sum.notListed += next.notListed;
  sum.notListedBytes += next.notListedBytes;
  sum.namesCut += next.namesCut;
  sum.listedBytes.insert(sum.listedBytes.end(), next.listedBytes.begin(), next.listedBytes.end());
}

}  // namespace

void addDetail(RunDetail& sum, const RunDetail& next) {
  sum.activity.takeIn(next.activity);
  addTransfers(sum.bbs, next.bbs);
  addTransfers(sum.mail, next.mail);
}

LineFilter::Found DatingFilter::firstInteresting(const char* begin, const char* end) {
  const Found found = filter_.firstInteresting(begin, end);
  // The lines before the one found are skipped whole: each is dated here.
  const char* skippedEnd = found.at;
  while (skippedEnd > begin && skippedEnd[-1] != '\n') --skippedEnd;
  char text[kLeadInLength];
  for (const char* line = begin; line < skippedEnd;) {
    // The line feed is looked for past the lead-in, where it seldom is.
    const char* const after = std::min(line + kLeadInLength, skippedEnd);
    const char* lineEnd = std::find(line, after, '\n');
    if (lineEnd == after && after < skippedEnd) {
      const void* const lineFeed = std::memchr(after, '\n', static_cast<std::size_t>(skippedEnd - after));
      lineEnd = lineFeed != nullptr ? static_cast<const char*>(lineFeed) : skippedEnd;
    }
    activity_.seeLine(leadInText(line, lineEnd, text));
    line = lineEnd + 1;
  }
  return found;
}

std::vector<FileRow> fileRows(const NameTable& names, const TransferDetail& detail) {
  std::vector<FileRow> rows;
  std::unordered_map<std::string_view, std::size_t> rowOf;
  for (int i = 0; i < names.count(); ++i) {
    const std::string_view name = names.name(i);
    const std::uint64_t bytes = static_cast<std::size_t>(i) < detail.listedBytes.size()
                                    ? detail.listedBytes[static_cast<std::size_t>(i)]
                                    : 0;
    const auto [at, added] = rowOf.try_emplace(name, rows.size());
    if (added) rows.push_back({name, 0, 0});
    rows[at->second].count += 1;
    rows[at->second].bytes += bytes;
  }
  std::sort(rows.begin(), rows.end(), [](const FileRow& a, const FileRow& b) {
    if (a.count != b.count) return a.count > b.count;
    if (a.bytes != b.bytes) return a.bytes > b.bytes;
    return a.name < b.name;
  });
  return rows;
}
