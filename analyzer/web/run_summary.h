// What a run found, for the web page and the JSON written beside the reports.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analyzer/reports/reports.h"
#include "analyzer/scan/line_run.h"
#include "analyzer/scan/log_counters.h"
#include "analyzer/scan/name_table.h"
#include "analyzer/scan/period.h"
#include "analyzer/scan/run_detail.h"
#include "analyzer/web/history.h"

// Views what analyzeLog owns, for as long as the files are being made.  The
// first fields and the figures are the run's, of the sum of its lines.
struct RunSummary {
  std::string_view line;       // the line as typed
  std::string_view logPath;    // as the messages show it: "\Velto\LogFiles\Line1.Log"
  std::string_view logFile;    // the host file read, as the host names it
  std::uint64_t logSize;       // the log files' bytes, as read
  std::string_view generated;  // when the run was, local time: "2026-12-26T04:05:06+01:00"
  const LogCounters& counters;   // the seconds carried into minutes
  const TransferTables& tables;  // the names, lower-cased as the File report lists them
  const RunDetail& detail;
  const ShownReports& reports;   // as the console showed them
  const std::vector<LineRun>& lines;  // in the order given
  const HistoryTrend* trend;          // with --history: the runs to draw, this one last
  const Period& period;               // the days asked for, none when the whole logs were read
};
