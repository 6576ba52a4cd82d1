// What a run found, for the web page and the JSON written beside the reports.
#pragma once

#include <string_view>

#include "analyzer/log_counters.h"
#include "analyzer/name_table.h"
#include "analyzer/reports.h"

// Views what analyzeLog owns, for as long as the files are being made.
struct RunSummary {
  std::string_view line;     // the line as typed
  std::string_view logPath;  // as the messages show it: "\Velto\LogFiles\Line1.Log"
  std::string_view date;     // of the run, as YYYY-MM-DD
  const LogCounters& counters;   // the seconds carried into minutes
  const TransferTables& tables;  // the names, lower-cased as the File report lists them
  const ShownReports& reports;   // as the console showed them
};
