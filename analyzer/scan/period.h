// The days a run reports (--since, --until), and a log cut to them.
#pragma once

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

// Which end of a period a DAY word names: a month ("YYYY-MM") is its first
// day as the start, its last as the end.
enum class PeriodEnd { since, until };

// The day a DAY word names: "YYYY-MM-DD", "YYYY-MM", "today" or "yesterday"
// (the local days of the clock's `now`); nullopt when it names none, `why`
// then saying so.
std::optional<Day> dayOfWord(std::string_view word, PeriodEnd end, std::time_t now, std::string& why);

// The log as the scan of a period sees it: only the lines whose day lies
// in the period, in their order, each whole with its line feed.  A line's
// day is that of its own lead-in, when its columns 1 to 17 read as
// "MM/DD/YY HH:MM:SS" (stampOf; CRs, which reading drops, do not count),
// else that of the nearest line before it that has one; a line before every
// dated line has none and lies in no period.  Read errors are the log's.
std::unique_ptr<ReadableFile> cutToPeriod(std::unique_ptr<ReadableFile> log, const Period& period);
