// Transfer lines, their FIN lines, and the tables of transferred names.
#pragma once

#include <array>
#include <cstdint>
#include <vector>
#include <string_view>

#include "analyzer/log_counters.h"

class LineReader;

// The names of the transfers of one session kind, in log order.  Holds at
// most kCapacity names of at most kMaxName characters; a longer name keeps
// its first kMaxName characters, and names past the capacity are not kept.
class NameTable {
 public:
  static constexpr int kCapacity = 5000;
  static constexpr std::size_t kMaxName = 39;

  void add(std::string_view name);
  int count() const { return static_cast<int>(entries_.size()); }
  // The name at index, 0 to count() - 1.
  std::string_view name(int index) const;
  // Lowers A to Z of one entry, in place.
  void lowerCase(int index);

 private:
  using Entry = std::array<char, kMaxName + 1>;  // a NUL-terminated name
  Entry& entry(int index);
  std::vector<Entry> entries_;  // grows as names come, up to kCapacity
};

// The two name tables of a run, owned by analyzeLog.
struct TransferTables {
  NameTable mailFileNames;
  NameTable bbsFileNames;
};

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
