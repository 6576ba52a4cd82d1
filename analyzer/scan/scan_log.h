// The scan: one log read to its end, each line acted on by the first row of
// the scan table whose text it holds.
#pragma once

#include <array>
#include <string>

#include "analyzer/scan/log_counters.h"
#include "analyzer/scan/pattern_table.h"
#include "analyzer/scan/run_detail.h"
#include "analyzer/scan/transfer_line.h"

class Console;
class LineReader;

// The kind of the last session line seen; it decides where a transfer goes.
enum class SessionKind { none, mail, bbs };

// The state of one scan, owned by analyzeLog: the counters and name tables
// it fills and the console it shows its progress on, all of which must
// outlive it.
struct ScanState {
  ScanState(LogCounters& runCounters, TransferTables& runTables, Console& runConsole);

  LogCounters& counters;
  TransferTables& tables;
  Console& console;
  const std::array<std::string, kSlotCount> shown;  // what the console shows for a line of each row
  SessionKind sessionKind = SessionKind::none;
  // What the page and the JSON need beyond the counters, kept only when set.
  RunDetail* detail = nullptr;
};

// How lines are matched to rows.  Screened: all rows in one pass over the
// read buffer, and lines that match none skipped whole.  Row by row: each
// line read and tested against each row in turn.  Both give the same
// results.
enum class ScanMode { screened, rowByRow };

// Reads the log to its end; false on a read error.
bool scanLog(LineReader& log, const PatternTable& patterns, ScanState& scan, ScanMode mode = ScanMode::screened);
