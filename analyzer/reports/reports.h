// The five reports of a run, each shown on the console and written to its
// file in the current directory.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "analyzer/scan/log_counters.h"

class Console;
class Env;
struct TransferTables;

// The console copies of a run's five reports, in their order.
using ShownReports = std::array<std::string, 5>;

// The five reports' files, in the same order.
inline constexpr std::string_view kReportNames[] = {"Connects.Txt", "BBS.Txt", "Mail.Txt", "File.Txt",
                                                    "Excemption.Txt"};

// Puts bytes in place of the file of that name, whole or not at all; 0, or
// after its message and the line saying why, failureStatus.
int publishFile(Console& console, Env& env, std::string_view name, std::string_view bytes, int failureStatus);

// Writes the five reports in order, each writer with its own copy of the
// counters, and keeps in shown the console copy of each report shown.
// Returns 0, or the status of the first report whose file could not be
// opened, written or closed (the later reports are then not written).
int writeReports(LogCounters counters, const TransferTables& tables, Console& console, Env& env, ShownReports& shown);

// Each writer shows its report, keeps what it showed in shown, then writes
// its file; 0 or its status.
int writeConnectsReport(LogCounters counters, Console& console, Env& env, std::string& shown);
int writeBbsReport(LogCounters counters, Console& console, Env& env, std::string& shown);
int writeMailReport(LogCounters counters, Console& console, Env& env, std::string& shown);
// Lists the names as the tables hold them (lower-cased after the scan).
int writeFileReport(LogCounters counters, const TransferTables& tables, Console& console, Env& env, std::string& shown);
int writeExcemptionReport(LogCounters counters, Console& console, Env& env, std::string& shown);
