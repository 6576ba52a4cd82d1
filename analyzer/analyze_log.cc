#include "analyzer/analyze_log.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "analyzer/log_counters.h"
#include "analyzer/pattern_table.h"
#include "analyzer/reports.h"
#include "analyzer/scan_log.h"
#include "analyzer/transfer_line.h"
#include "common/command_line.h"
#include "common/console.h"
#include "common/exit_status.h"
#include "common/cp437.h"
#include "common/decimal.h"
#include "common/env.h"
#include "common/host_path.h"
#include "common/line_reader.h"

namespace {

constexpr std::size_t kLineBuffer = 1000;
constexpr std::size_t kLogReadBlock = 1024 * 1024;
constexpr std::int64_t kHighestLine = 17;

bool acceptableLine(std::string_view argument) {
  // The argument becomes part of a file name: it may not leave LogFiles.
  if (argument.find_first_of("/\\") != std::string_view::npos) return false;
  const std::int64_t line = parseDecimal(argument);
  return line >= 0 && line <= kHighestLine;
}

int failLogRead(Console& console, const std::string& logPath) {
  console.cannotRead(logPath);
  return kExitLog;
}

}  // namespace

int analyzeLog(int argc, const char* const argv[], Console& console, Env& env) {
  if (answeredRequest(argc, argv, "VeltoLA", printUsage, console)) return kExitComplete;
  if (argc != 2 || !acceptableLine(argv[1])) {
    printUsage(console);
    return kExitUsage;
  }
  console.write("VeltoLA-THE Log Analyzer for VeltoBASE\n");
  console.write("Initializing the counters\n");
  LogCounters counters;
  resetCounters(counters);
  PatternTable patterns;
  if (!loadPatterns(patterns, console, env)) return kExitPatternFile;

  const std::string logPath = std::string("\\Velto\\LogFiles\\Line") + argv[1] + ".Log";
  console.write(cp437::kProgressMark);
  console.write("Attaching stream and opening: ");
  console.writeTyped(logPath);  // the line number as typed
  console.write(" for scan.\n");
  LineReader log(kLineBuffer, LineReader::LongLine::skipRest, kLogReadBlock, [&console] { console.flush(); });
  if (!log.open(env.openForRead(hostDrivePath(env, logPath)))) return failLogRead(console, logPath);

  console.write(cp437::kProgressMark);
  console.write("Culminating Statistics for OutPut \n");
  TransferTables tables;
  ScanState scan(counters, tables, console);
  if (!scanLog(log, patterns, scan)) return failLogRead(console, logPath);

  normalizeTimes(counters);
  return writeReports(counters, tables, console, env);
}

void printUsage(Console& console) {
  console.write("VeltoLA Usage is:\n");
  console.write("        VeltoLA.Exe x \n");
  console.write("                    ^ Should be the line you want processed.\n\n\n");
  console.write("x can be any number between 0 and 17.\n");
  console.write("17 is reservered for system wide anaylizing!\n\n");
  console.write("Example:\n");
  console.write("VeltoLA 1\n");
  console.write("This would analyze Line 1's log file.\n\n");
  console.write("     However if you would like to scan all of your lines at once\n");
  console.write("to have one massive report,  go to your \\Velto\\LogFiles directory and type:\n\n");
  console.write("Copy LineA.Log + LineB.Log + LineC.Log + LineD.log /A Line17.Log\n\n");
  console.write("Where A,B,C are the Lines NUMBERS to anaylize.\n");
}
