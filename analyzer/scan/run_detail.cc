#include "analyzer/scan/run_detail.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace {

// The 8 bytes at p as a number that orders as their texts do.
std::uint64_t textOrder(const char* p) {
  std::uint64_t word = 0;
  for (int i = 0; i < 8; ++i) word = word << 8 | static_cast<unsigned char>(p[i]);
  return word;
}

// Whether a time's text, as textOrder gives it, reads "HH:MM:SS" with each
// field in its range: colons at the colons' places, digits at the others,
// the hour's text at most "23", the tens of minutes and seconds at most
// '5'.  A byte above '9' gets its top bit from adding 0x46, one below '0'
// from subtracting '0'; a carry or borrow between bytes comes only from a
// byte that got its own.
bool isClockText(std::uint64_t time) {
  constexpr std::uint64_t kDigitPlaces = 0xFFFF00FFFF00FFFF;
  constexpr std::uint64_t kTopBits = 0x8080008080008080;
  constexpr std::uint64_t kColons = 0x00003A00003A0000;
  const std::uint64_t digits = time & kDigitPlaces;
  if ((time & ~kDigitPlaces) != kColons) return false;
  if (((digits + 0x4646004646004646) | (digits - 0x3030003030003030)) & kTopBits) return false;
  return (time >> 48) <= 0x3233 && (time >> 32 & 0xFF) <= '5' && (time >> 8 & 0xFF) <= '5';
}

}  // namespace

std::optional<Stamp> Activity::first() const {
  return dated_ ? stampOf({firstText_, kLeadInLength}) : std::nullopt;
}

std::optional<Stamp> Activity::last() const {
  return dated_ ? stampOf({lastText_, kLeadInLength}) : std::nullopt;
}

inline bool Activity::seenOnAKnownDay(const char* leadIn, std::size_t length) {
  // A line of a day that lies within the period's ends cannot move them.
  if (length >= kLeadInDateLength && middleDayKnown_ && std::memcmp(leadIn, middleDay_, kLeadInDateLength) == 0)
    return true;
  if (length < kLeadInLength || !dated_ || leadIn[kLeadInDateLength - 1] != ' ') return false;
  const bool lastDay = std::memcmp(leadIn, lastText_, kLeadInDateLength - 1) == 0;
  const bool firstDay = std::memcmp(leadIn, firstText_, kLeadInDateLength - 1) == 0;
  if (!lastDay && !firstDay) return false;
  const std::uint64_t time = textOrder(leadIn + kLeadInDateLength);
  if (!isClockText(time)) return false;
  // On a day of the period's ends, only a time past an end can move it,
  // and then the end's time alone changes.
  if (lastDay && time > textOrder(lastText_ + kLeadInDateLength))
    std::memcpy(lastText_ + kLeadInDateLength, leadIn + kLeadInDateLength, kLeadInLength - kLeadInDateLength);
  else if (firstDay && time < textOrder(firstText_ + kLeadInDateLength))
    std::memcpy(firstText_ + kLeadInDateLength, leadIn + kLeadInDateLength, kLeadInLength - kLeadInDateLength);
  return true;
}

void Activity::seeLine(std::string_view line) {
  if (line.size() < kLeadInLength) return;
  if (dating_ == Dating::plain || !seenOnAKnownDay(line.data(), line.size())) seeStamped(line);
}

void Activity::seeStamped(std::string_view line) {
  const std::optional<Stamp> stamp = stampOf(line);
  if (!stamp) return;
  const std::uint64_t key = stamp->key();
  if (!dated_) {
    std::memcpy(firstText_, line.data(), kLeadInLength);
    std::memcpy(lastText_, line.data(), kLeadInLength);
    dated_ = true;
    return;
  }
  const std::uint64_t firstKey = first()->key();
  const std::uint64_t lastKey = last()->key();
  constexpr std::uint64_t kDayKey = 1000000;  // a key's date part: key / kDayKey
  if (key / kDayKey > firstKey / kDayKey && key / kDayKey < lastKey / kDayKey) {
    std::memcpy(middleDay_, line.data(), kLeadInDateLength);
    middleDayKnown_ = true;
  }
  if (key < firstKey) std::memcpy(firstText_, line.data(), kLeadInLength);
  if (key > lastKey) std::memcpy(lastText_, line.data(), kLeadInLength);
}

inline bool Activity::seenOnTheLastConnectsDay(std::string_view line) {
  if (lastConnectDay_.count == nullptr || line.size() < kLeadInLength ||
      std::memcmp(line.data(), lastConnectDay_.date, kLeadInDateLength) != 0)
    return false;
  const std::uint64_t time = textOrder(line.data() + kLeadInDateLength);
  if (!isClockText(time)) return false;
  const auto hour = static_cast<std::size_t>(((time >> 56) - '0') * 10 + ((time >> 48 & 0xFF) - '0'));
  ++connectsByHour[hour];
  ++*lastConnectDay_.count;
  return true;
}

void Activity::seeConnect(std::string_view line) {
  if (dating_ == Dating::fast && seenOnTheLastConnectsDay(line)) return;
  const std::optional<Stamp> stamp = stampOf(line);
  if (const std::optional<int> hour = stamp ? stamp->hour : hourOf(line)) {
    ++connectsByHour[static_cast<std::size_t>(*hour)];
    hourKnown = true;
  }
  if (!stamp) return;
  std::int64_t& count = connectsByDay[stamp->date()];
  ++count;
  std::memcpy(lastConnectDay_.date, line.data(), kLeadInDateLength);
  lastConnectDay_.count = &count;
}

namespace {

// The lead-in's characters of the text of a line as it stands in the file
// (to its line feed, not included), made in copy: its CRs are not part of
// its text, and a NUL ends the text.
std::string_view leadInText(const char* begin, const char* end, char (&copy)[kLeadInLength]) {
  std::size_t length = 0;
  for (const char* c = begin; c < end && *c != '\0' && length < sizeof copy; ++c)
    if (*c != '\r') copy[length++] = *c;
  return {copy, length};
}

}  // namespace

void Activity::seeStored(const char* line, const char* lineFeed) {
  // Most lines are of a day already placed, told by their first bytes as
  // they stand, which then hold no CR nor NUL.
  if (dating_ == Dating::fast && seenOnAKnownDay(line, static_cast<std::size_t>(lineFeed - line))) return;
  char text[kLeadInLength];
  seeLine(leadInText(line, lineFeed, text));
}

void Activity::takeIn(const Activity& other) {
  for (std::size_t hour = 0; hour < connectsByHour.size(); ++hour) connectsByHour[hour] += other.connectsByHour[hour];
  hourKnown = hourKnown || other.hourKnown;
  for (const auto& [day, count] : other.connectsByDay) connectsByDay[day] += count;
  if (other.dated_) {
    seeStamped({other.firstText_, kLeadInLength});
    seeStamped({other.lastText_, kLeadInLength});
  }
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

void DatingFilter::wholeLinesHeld(const char* begin, const char* end) {
  filter_.wholeLinesHeld(begin, end);
  // The line feeds are found a batch at a time.
  constexpr std::size_t kBatch = 256;
  const char* lineFeeds[kBatch];
  const char* line = begin;
  for (const char* from = begin; from < end;) {
    const LineFeedBatch batch = lineFeedsIn(engine_, from, end, lineFeeds, kBatch);
    for (std::size_t i = 0; i < batch.count; ++i) {
      activity_.seeStored(line, lineFeeds[i]);
      line = lineFeeds[i] + 1;
    }
    from = batch.lookedTo;
  }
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
