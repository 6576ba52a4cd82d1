#include "analyzer/analyze_log.h"

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "analyzer/analyzer_command.h"
#include "analyzer/log_counters.h"
#include "analyzer/pattern_table.h"
#include "analyzer/report_json.h"
#include "analyzer/report_page.h"
#include "analyzer/reports.h"
#include "analyzer/run_summary.h"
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

int failLogRead(Console& console, const std::string& logPath) {
  console.cannotRead(logPath);
  return kExitLog;
}

// Today's date where the program runs, as YYYY-MM-DD.
std::string todaysDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#if defined(_WIN32)
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  char date[16];
  std::strftime(date, sizeof date, "%Y-%m-%d", &local);
  return date;
}

// Writes a file asked for beside the reports, whole or not at all; 0 or its
// status.
int publishBeside(Console& console, Env& env, std::string_view name, const std::string& bytes, int failureStatus) {
  const std::unique_ptr<ReplacementFile> file = env.openToReplace(std::string(name));
  if (file != nullptr && file->commit(bytes)) return 0;
  console.cannotWrite(name);
  return failureStatus;
}

}  // namespace

int analyzeLog(int argc, const char* const argv[], Console& console, Env& env) {
  if (answeredRequest(argc, argv, "VeltoLA", printHelp, console)) return kExitComplete;
  const std::optional<AnalyzerCommand> command = parseAnalyzerCommand(argc, argv);
  if (!command) {
    printUsage(console);
    return kExitUsage;
  }
  console.write("VeltoLA-THE Log Analyzer for VeltoBASE\n");
  console.write("Initializing the counters\n");
  LogCounters counters;
  resetCounters(counters);
  PatternTable patterns;
  if (!loadPatterns(patterns, console, env)) return kExitPatternFile;

  const std::string logPath = "\\Velto\\LogFiles\\Line" + std::string(command->line) + ".Log";
  console.write(cp437::kProgressMark);
  console.write("Attaching stream and opening: ");
  console.writeTyped(logPath);  // the line number as typed
  console.write(" for scan.\n");
  LineReader log(kLineBuffer, LineReader::LongLine::skipRest, kLogReadBlock, [&console] { console.flush(); });
  // The open may wait (a FIFO): the message naming the log is shown first.
  console.flush();
  const std::optional<std::string> hostPath = hostDrivePath(env, logPath);
  if (!hostPath || !log.open(env.openForRead(*hostPath))) return failLogRead(console, logPath);

  console.write(cp437::kProgressMark);
  console.write("Culminating Statistics for OutPut \n");
  TransferTables tables;
  ScanState scan(counters, tables, console);
  if (!scanLog(log, patterns, scan)) return failLogRead(console, logPath);

  normalizeTimes(counters);
  ShownReports reports;
  if (const int status = writeReports(counters, tables, console, env, reports)) return status;
  if (!command->htmlFile && !command->jsonFile) return kExitComplete;

  const std::string date = todaysDate();
  const RunSummary run{command->line, logPath, date, counters, tables, reports};
  if (command->htmlFile) {
    if (const int status = publishBeside(console, env, *command->htmlFile, reportPage(run), kExitHtmlPage)) return status;
  }
  if (command->jsonFile) return publishBeside(console, env, *command->jsonFile, reportJson(run), kExitJson);
  return kExitComplete;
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

void printHelp(Console& console) {
  printUsage(console);
  console.write("\n"
                "Usage: VeltoLA [--html FILE] [--json FILE] LINE\n"
                "  --html FILE  also write the reports and their charts as a web page\n"
                "  --json FILE  also write the counters and file names as JSON\n"
                "Exit status: 0 complete, 255 wrong command line, 1 out of memory,\n"
                "  100 VeltoLA.Cfg, 101 the log, 102 to 105 and 107 the reports,\n"
                "  108 the --html file, 109 the --json file.\n");
}
