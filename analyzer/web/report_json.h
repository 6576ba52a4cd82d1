// The run's numbers and names as JSON, for other tools.
#pragma once

#include <string>
#include <string_view>

#include "analyzer/web/run_summary.h"

// One UTF-8 JSON object, its keys always in this order: "program",
// "version", "line", "log", "counters" (the 39 fields of LogCounters under
// their names, in their order), "mailFileNames" and "bbsFileNames" (as the
// File report lists them, decoded from code page 437); then format 2's
// "format", "generated", "logFile", "logSize", "period", "connects",
// "sessions", "transfers", "exceptions", "lines" and "perLine" (see the
// schema, doc/run.schema.json).  Two blanks indent each level; the text
// ends with a line feed.
std::string reportJson(const RunSummary& run);

// The run's entry in a history: the same object without "mailFileNames",
// "bbsFileNames" and the transfers' "files", on one line ended by a line
// feed.  Every entry begins with kHistoryEntryStart.
std::string historyEntry(const RunSummary& run);
inline constexpr std::string_view kHistoryEntryStart = "{\"program\": \"VeltoLA\",";
