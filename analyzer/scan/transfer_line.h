// Transfer lines and their FIN lines.
#pragma once

#include <cstdint>
#include <string_view>

#include "analyzer/scan/log_counters.h"
#include "analyzer/scan/name_table.h"

class LineReader;

// What became of one transfer line.
struct TransferOutcome {
  bool listed;          // its name went into the table (which was not full)
  bool cut;             // ... cut to the table's length
  std::uint64_t bytes;  // what its FIN line added to the byte total (0 without one)
  std::string_view next;  // the line consumed after it, valid until the next read
};

// Records the transfer line of a mail (BBS) session: its name goes to the
// table, then the reader's next line is consumed and, when it holds "FIN:",
// its byte count, minutes and seconds are added to the totals.  The line
// view is no longer valid afterwards.
TransferOutcome parseMailTransfer(LineReader& log, std::string_view line, LogCounters& counters, NameTable& names);
TransferOutcome parseBbsTransfer(LineReader& log, std::string_view line, LogCounters& counters, NameTable& names);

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
