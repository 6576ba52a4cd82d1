// One line's log as a run reads it: what names it, and its own figures.
#pragma once

#include <cstdint>
#include <string>

#include "analyzer/scan/log_counters.h"
#include "analyzer/scan/run_detail.h"

// One line's log as the run read it, with its own figures.
struct LineRun {
  std::string line;      // as typed
  std::string logPath;   // as the messages show it
  std::string hostPath;  // where it was found
  std::string logFile;   // the host file read, as the host names it
  std::uint64_t logSize = 0;  // the log file's bytes, as read
  bool periodEmpty = false;   // a period was asked and the log holds no line of it
  LogCounters counters;  // its own, the seconds carried into minutes
  RunDetail detail;      // its own
};
