// The five reports of a run, each shown on the console and written to its
// file in the current directory.
#pragma once

#include <array>
#include <string>

#include "analyzer/log_counters.h"

class Console;
class Env;
struct TransferTables;

// Writes the five reports in order, each writer with its own copy of the
// counters.  Returns 0, or the status of the first report whose file could
// not be opened, written or closed (the later reports are then not written).
int writeReports(LogCounters counters, TransferTables& tables, Console& console, Env& env);

// The five reports as the console shows them, in their order.  Lower-cases
// the name-table entries listed, as the File report's writer does.
std::array<std::string, 5> consoleReports(const LogCounters& counters, TransferTables& tables);

// Each writer shows its report, then writes its file; 0 or its status.
int writeConnectsReport(LogCounters counters, Console& console, Env& env);
int writeBbsReport(LogCounters counters, Console& console, Env& env);
int writeMailReport(LogCounters counters, Console& console, Env& env);
// Also lower-cases the name-table entries it lists, in place.
int writeFileReport(LogCounters counters, TransferTables& tables, Console& console, Env& env);
int writeExcemptionReport(LogCounters counters, Console& console, Env& env);
