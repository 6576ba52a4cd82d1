// Transfer lines and their FIN lines.
#pragma once

#include <cstdint>
#include <string_view>

#include "analyzer/log_counters.h"
#include "analyzer/name_table.h"

class LineReader;

// Records the transfer line of a mail (BBS) session: its name goes to the
// table, then the reader's next line is consumed and, when it holds "FIN:",
// its byte count, minutes and seconds are added to the totals.  The line
// view is no longer valid afterwards.
void parseMailTransfer(LineReader& log, std::string_view line, LogCounters& counters, NameTable& names);
void parseBbsTransfer(LineReader& log, std::string_view line, LogCounters& counters, NameTable& names);

// The numbers of a FIN line, each taken by position alone from column 24 on
// (a token ends at a blank) and read by the standard decimal conversion.
struct FinNumbers {
  std::int64_t bytes;
  std::int64_t minutes;
  std::int64_t seconds;
};
FinNumbers readFinNumbers(std::string_view finLine);

// Carries the whole minutes out of both seconds totals (truncating toward
// zero, so non-negative totals keep 0 to 59 seconds).
void normalizeTimes(LogCounters& counters);
