/*
 * Turns the fixed columns of a log line's start into checked times and dates, and the host's clock
 * into local time with its UTC offset. The line readers share one clock check at offset 9, so they
 * accept the same times; stampOf also demands a real calendar date before it. Anything malformed
 * comes back as nullopt or false, never as a partly filled result.
 */
#include "analyzer/scan/lead_in.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The two-digit number at text[at], or -1.
int twoDigits(std::string_view text, std::size_t at) {
  // Reads two characters unchecked, so callers must first make sure that the text reaches at + 1.
  const char tens = text[at];
  const char ones = text[at + 1];
  if (tens < '0' || tens > '9' || ones < '0' || ones > '9') return -1;
  return (tens - '0') * 10 + (ones - '0');
}

// HH:MM:SS at text[at]: each field in its range, or nullopt.
struct Clock {
  int hour, minute, second;
};
std::optional<Clock> clockAt(std::string_view text, std::size_t at) {
  // The length test must come first, as it keeps the separator reads and twoDigits inside the
  // text.
  if (text.size() < at + 8 || text[at + 2] != ':' || text[at + 5] != ':') return std::nullopt;
  const Clock clock{twoDigits(text, at), twoDigits(text, at + 3), twoDigits(text, at + 6)};
  // The -1 of a field that is not two digits fails the lower bounds here; a leap second, 60, is
  // refused too.
  if (clock.hour < 0 || clock.hour > 23 || clock.minute < 0 || clock.minute > 59 || clock.second < 0 ||
      clock.second > 59)
    return std::nullopt;
  return clock;
}

}  // namespace

bool leapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysIn(int year, int month) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && leapYear(year) ? 29 : kDays[month - 1];
}

Day Day::before() const {
  if (day > 1) return {year, month, day - 1};
  // The first of March 2000 gives 29 February, as daysIn knows the leap year.
  if (month > 1) return {year, month - 1, daysIn(year, month - 1)};
  return {year - 1, 12, 31};
}

std::string Day::iso() const {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
  return text;
}

std::string Stamp::iso(char between) const {
  char text[16];
  std::snprintf(text, sizeof text, "%c%02d:%02d:%02d", between, hour, minute, second);
  return date().iso() + text;
}

std::uint64_t Stamp::key() const {
  // Each field after the year takes two decimal digits, so 2024-03-05 07:08:09 becomes
  // 20240305070809, too large for 32 bits.
  return ((((static_cast<std::uint64_t>(year) * 100 + static_cast<std::uint64_t>(month)) * 100 +
            static_cast<std::uint64_t>(day)) * 100 + static_cast<std::uint64_t>(hour)) * 100 +
          static_cast<std::uint64_t>(minute)) * 100 + static_cast<std::uint64_t>(second);
}

bool takeTimeOf(std::string_view line, Stamp& stamp) {
  const std::optional<Clock> clock = clockAt(line, 9);
  if (!clock) return false;
  stamp.hour = clock->hour;
  stamp.minute = clock->minute;
  stamp.second = clock->second;
  return true;
}

std::optional<int> hourOf(std::string_view line) {
  const std::optional<Clock> clock = clockAt(line, 9);
  if (!clock) return std::nullopt;
  return clock->hour;
}

std::optional<Stamp> stampOf(std::string_view line) {
  if (line.size() < kLeadInLength || line[2] != '/' || line[5] != '/' || line[8] != ' ') return std::nullopt;
  const int month = twoDigits(line, 0);
  const int day = twoDigits(line, 3);
  const int shortYear = twoDigits(line, 6);
  if (month < 1 || month > 12 || shortYear < 0) return std::nullopt;
  const int year = shortYear >= 80 ? 1900 + shortYear : 2000 + shortYear;
  // The month is already known to be 1 to 12 here, which daysIn needs to index its table.
  if (day < 1 || day > daysIn(year, month)) return std::nullopt;
  const std::optional<Clock> clock = clockAt(line, 9);
  if (!clock) return std::nullopt;
  return Stamp{year, month, day, clock->hour, clock->minute, clock->second};
}

std::optional<LocalMoment> localMoment(std::time_t time) {
  // One thread: the C library's own broken-down times are safe to use,
  // each copied before the next call.
  const std::tm* const localNow = std::localtime(&time);
  if (localNow == nullptr) return std::nullopt;
  const std::tm local = *localNow;
  const std::tm* const utcNow = std::gmtime(&time);
  if (utcNow == nullptr) return std::nullopt;
  const std::tm utc = *utcNow;
  int days = local.tm_yday - utc.tm_yday;
  // Across a new year the day numbers can't be subtracted: local 00:30 on 1 January against 23:30
  // UTC gives days = 1, so 1440 - 1380 + 0 = 60 minutes.
  if (local.tm_year != utc.tm_year) days = local.tm_year > utc.tm_year ? 1 : -1;
  const int offset = days * 24 * 60 + (local.tm_hour - utc.tm_hour) * 60 + (local.tm_min - utc.tm_min);
  return LocalMoment{{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec},
                     offset};
}

std::string LocalMoment::iso() const {
  char offset[16];
  // The sign is written separately, so -210 prints as "-03:30" without a second minus in the
  // minutes.
  const int minutes = std::abs(offsetMinutes);
  std::snprintf(offset, sizeof offset, "%c%02d:%02d", offsetMinutes < 0 ? '-' : '+', minutes / 60, minutes % 60);
  return stamp.iso('T') + offset;
}
