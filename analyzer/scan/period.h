// The days a run reports (--since, --until), and a log cut to them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "analyzer/scan/lead_in.h"
#include "common/file/env.h"

// The days a run reports, both ends included; an end not given is open.
struct Period {
  std::optional<Day> since;
  std::optional<Day> until;

  bool asked() const { return since || until; }
  bool holds(const Day& day) const { return (!since || *since <= day) && (!until || day <= *until); }
};

// The period as a sentence places it: "from A to B", "on A", "from A on",
// "up to B".  Only for a period asked().
std::string periodWords(const Period& period);

// Which end of a period a DAY word names: a month ("YYYY-MM") is its first
// day as the start, its last as the end.
enum class PeriodEnd { since, until };

// The day a DAY word names: "YYYY-MM-DD", "YYYY-MM", "today" or "yesterday"
// (the local days of the clock's `now`); nullopt when it names none, `why`
// then saying so.
std::optional<Day> dayOfWord(std::string_view word, PeriodEnd end, std::time_t now, std::string& why);

// The rule of a period, line by line.  A line is its bytes through its line
// feed (the last may have none).  Its lead-in is its first 17 bytes that are
// not CRs, before its line feed; its day is the one the lead-in gives as
// "MM/DD/YY HH:MM:SS" (stampOf), else that of the nearest line before it
// whose lead-in gives one; a line before every dated line has none and lies
// in no period.  The lines the period holds come out in their order, each
// whole but for the CRs among its lead-in's bytes, which are left out (a
// reader drops every CR anyway).  This is the definition the cut below
// must agree with.
std::string linesOfPeriod(std::string_view log, const Period& period);

// A log cut to a period as it is read: the bytes linesOfPeriod gives of
// the log, in reads of any size.  Every read() either hands on at least one
// byte, or reads the log on (consuming at least one byte of it, or finding
// its end), or reports the end: it never hands on more than it has read,
// and a line the period leaves out is dropped whatever its length.  Read
// errors are the log's.
class PeriodCut : public ReadableFile {
 public:
  // The bytes read from the log so far (the log's size once it is read to
  // its end), and those of them handed on.
  virtual std::uint64_t logBytes() const = 0;
  virtual std::uint64_t bytesHandedOn() const = 0;
};

// The log is read in blocks of `block` bytes (at least 1): fixed in the
// product, free in tests, so that a lead-in can be cut at every byte.
inline constexpr std::size_t kPeriodBlock = 256 * 1024;
std::unique_ptr<PeriodCut> cutToPeriod(std::unique_ptr<ReadableFile> log, const Period& period,
                                       std::size_t block = kPeriodBlock);

// The plain twin of cutToPeriod, for the tests: reads the whole log at its
// first read, then hands on what linesOfPeriod makes of it.
std::unique_ptr<PeriodCut> cutToPeriodPlainly(std::unique_ptr<ReadableFile> log, const Period& period);
