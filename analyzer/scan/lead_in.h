// The time a log line's lead-in gives, where it gives one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

// A calendar day, in the order of time.
struct Day {
  int year;
  int month;
  int day;
  auto operator<=>(const Day&) const = default;
  std::string iso() const;  // "YYYY-MM-DD"
  Day before() const;       // the day before
};

bool leapYear(int year);
// The days of the month (1 to 12) of the year.
int daysIn(int year, int month);

// A lead-in is a line's first characters, "MM/DD/YY HH:MM:SS"; its date is
// the first of them, "MM/DD/YY ".
inline constexpr std::size_t kLeadInLength = 17;
inline constexpr std::size_t kLeadInDateLength = 9;

// A moment as a lead-in writes it, to the second.
struct Stamp {
  int year;  // four digits
  int month;
  int day;
  int hour;
  int minute;
  int second;

  // Orders stamps as time does.
  std::uint64_t key() const;
  Day date() const { return {year, month, day}; }
  // "YYYY-MM-DD", between, "HH:MM:SS".
  std::string iso(char between) const;
};

// A moment of the host's clock in its local time, and that time's offset
// from UTC.
struct LocalMoment {
  Stamp stamp;
  int offsetMinutes;
  // "YYYY-MM-DDTHH:MM:SS+HH:MM" (ISO 8601).
  std::string iso() const;
};
// nullopt when the host cannot tell the local time of `time`.
std::optional<LocalMoment> localMoment(std::time_t time);

// Sets the time of stamp from a line whose columns 10 to 17 read as a time
// HH:MM:SS; false, leaving it as it was, for any other line.
bool takeTimeOf(std::string_view line, Stamp& stamp);

// The hour of a line whose columns 10 to 17 read as a time HH:MM:SS.
std::optional<int> hourOf(std::string_view line);

// The moment of a line whose columns 1 to 17 read as "MM/DD/YY HH:MM:SS":
// a real calendar date, two-digit years 80 to 99 taken as 19xx and 00 to
// 79 as 20xx.
std::optional<Stamp> stampOf(std::string_view line);
