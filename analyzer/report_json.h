// The run's numbers and names as JSON, for other tools.
#pragma once

#include <string>

#include "analyzer/run_summary.h"

// One UTF-8 JSON object, its keys always in this order: "program",
// "version", "line", "log", "counters" (the 39 fields of LogCounters under
// their names, in their order), "mailFileNames" and "bbsFileNames" (as the
// File report lists them, decoded from code page 437).  Two blanks indent
// each level; the text ends with a line feed.
std::string reportJson(const RunSummary& run);
