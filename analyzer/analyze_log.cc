#include "analyzer/analyze_log.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analyzer/analyzer_command.h"
#include "analyzer/history.h"
#include "analyzer/log_counters.h"
#include "analyzer/pattern_table.h"
#include "analyzer/report_json.h"
#include "analyzer/report_page.h"
#include "analyzer/reports.h"
#include "analyzer/run_detail.h"
#include "analyzer/run_summary.h"
#include "analyzer/scan_log.h"
#include "analyzer/transfer_line.h"
#include "common/console/command_line.h"
#include "common/console/console.h"
#include "common/console/exit_status.h"
#include "common/text/cp437.h"
#include "common/text/decimal.h"
#include "common/file/env.h"
#include "common/file/host_path.h"
#include "common/file/pattern_file.h"
#include "common/file/line_reader.h"

namespace {

constexpr std::size_t kLineBuffer = 1000;
constexpr std::size_t kLogReadBlock = 1024 * 1024;

int failLogRead(Console& console, Env& env, const std::string& logPath, const std::optional<std::string>& hostPath,
                std::string_view reason) {
  console.cannotRead(logPath);
  if (!hostPath) {
    console.explain(logPath, "a folder on the way to it could not be searched");
    return kExitLog;
  }
  console.explain(env.shownPath(*hostPath), reason, env.missingOnDrive(logPath));
  return kExitLog;
}

// A time in the local time of the host, as ISO 8601 with its offset from UTC
// ("2026-12-26T04:05:06+01:00").
std::string localTime(std::time_t now) {
  // One thread: the C library's own broken-down times are safe to use,
  // each copied before the next call.
  const std::tm* const localNow = std::localtime(&now);
  if (localNow == nullptr) return "";
  const std::tm local = *localNow;
  const std::tm* const utcNow = std::gmtime(&now);
  if (utcNow == nullptr) return "";
  const std::tm utc = *utcNow;
  int days = local.tm_yday - utc.tm_yday;
  if (local.tm_year != utc.tm_year) days = local.tm_year > utc.tm_year ? 1 : -1;
  const int offset = days * 24 * 60 + (local.tm_hour - utc.tm_hour) * 60 + (local.tm_min - utc.tm_min);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, offset < 0 ? '-' : '+',
                (offset < 0 ? -offset : offset) / 60, (offset < 0 ? -offset : offset) % 60);
  return text;
}

// An output the command line names, and the files it may not be.
struct Output {
  std::string_view option;
  std::string_view file;
};

// What an output may not overwrite: the run's inputs (as found on the
// host), the reports and the other output.  The first clash, as a line for
// the error stream, or empty.
std::string clashOfOutputs(Env& env, const AnalyzerCommand& command, const std::string& patternFile,
                           const std::vector<LineRun>& lines) {
  std::vector<Output> outputs;
  if (command.htmlFile) outputs.push_back({"--html", *command.htmlFile});
  if (command.jsonFile) outputs.push_back({"--json", *command.jsonFile});
  if (command.historyFile) outputs.push_back({"--history", *command.historyFile});
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const std::string file(outputs[i].file);
    const auto clash = [&](std::string_view what) {
      return std::string(outputs[i].file) + ": " + std::string(outputs[i].option) + " would overwrite " +
             std::string(what);
    };
    // The inputs are looked up in any letter case, so their names clash so.
    for (const LineRun& line : lines)
      if (env.sameFile(file, line.hostPath, true)) return clash("the log " + line.logPath);
    if (env.sameFile(file, patternFile, true)) return clash(std::string("the pattern file ") + kPatternFileName);
    for (std::string_view report : kReportNames)
      if (env.sameFile(file, std::string(report), false)) return clash("the report " + std::string(report));
    for (std::size_t j = 0; j < i; ++j)
      if (env.sameFile(file, std::string(outputs[j].file), false))
        return clash("the file of " + std::string(outputs[j].option));
  }
  return {};
}

// The log of a line, as the messages show it, built from the line as typed.
std::string logPathOf(std::string_view line) { return "\\Velto\\LogFiles\\Line" + std::string(line) + ".Log"; }

LineRun lineRun(std::string line, std::string hostPath = {}) {
  LineRun run;
  run.logPath = logPathOf(line);
  run.line = std::move(line);
  run.hostPath = std::move(hostPath);
  return run;
}

void announceLog(Console& console, const std::string& logPath) {
  console.write(cp437::kProgressMark);
  console.write("Attaching stream and opening: ");
  console.writeTyped(logPath);  // the line number as typed
  console.write(" for scan.\n");
  // The open may wait (a FIFO): the message naming the log is shown first.
  console.flush();
}

// Every line from 0 to 16 whose log is on the drive, in order; 0 or the
// status of a log that could not be looked up, or of none found.
int findEveryLine(Console& console, Env& env, std::vector<LineRun>& lines) {
  constexpr int kLastLine = 16;
  for (int number = 0; number <= kLastLine; ++number) {
    const std::string line = std::to_string(number);
    const std::string logPath = logPathOf(line);
    const std::optional<std::string> hostPath = env.hostDrivePath(logPath);
    if (!hostPath) return failLogRead(console, env, logPath, hostPath, {});
    const EntryStatus status = env.entryStatus(*hostPath, true);
    if (status.lookup == Lookup::failed) return failLogRead(console, env, logPath, hostPath, kReadFailed);
    if (status.lookup == Lookup::found) lines.push_back(lineRun(line, *hostPath));
  }
  if (!lines.empty()) return 0;
  console.error("***ERROR: No line log found in \\Velto\\LogFiles!***\n");
  if (const std::optional<std::string> logFiles = env.hostDrivePath("\\Velto\\LogFiles"))
    console.explain(env.shownPath(*logFiles), "no Line0.Log to Line16.Log", env.missingOnDrive("\\Velto\\LogFiles"));
  return kExitLog;
}

// Reads one line's log to its end into the line's own counters and detail,
// its names into the run's tables after those of the lines before; 0 or
// the log's status.
int scanLine(Console& console, Env& env, const PatternTable& patterns, TransferTables& tables, bool webFiles,
             LineRun& line) {
  const std::optional<std::string> hostPath = line.hostPath;
  LineReader log(kLineBuffer, LineReader::LongLine::skipRest, kLogReadBlock, [&console] { console.flush(); });
  Opened<ReadableFile> opened = env.openForRead(line.hostPath);
  if (!opened.file) return failLogRead(console, env, line.logPath, hostPath, opened.reason);
  if (!log.open(std::move(opened.file))) return failLogRead(console, env, line.logPath, hostPath, kReadFailed);

  console.write(cp437::kProgressMark);
  console.write("Culminating Statistics for OutPut \n");
  ScanState scan(line.counters, tables, console);
  if (webFiles) scan.detail = &line.detail;
  if (!scanLog(log, patterns, scan)) return failLogRead(console, env, line.logPath, hostPath, kReadFailed);
  line.logFile = env.shownPath(line.hostPath);
  line.logSize = log.bytesRead();
  return 0;
}

// The run's line, log and file as the page and the JSON name them: each
// line's, joined, for a run of several.
struct RunFiles {
  std::string line;
  std::string logPath;
  std::string logFile;
  std::uint64_t logSize = 0;
};

RunFiles runFiles(const std::vector<LineRun>& lines) {
  RunFiles files;
  for (const LineRun& line : lines) {
    const bool first = &line == &lines.front();
    files.line += (first ? "" : "+") + line.line;
    files.logPath += (first ? "" : " + ") + line.logPath;
    files.logFile += (first ? "" : " + ") + line.logFile;
    files.logSize += line.logSize;
  }
  return files;
}

// The usage text, after the word that was wrong, where one was.
int failUsage(Console& console, std::string_view problem) {
  printUsage(console);
  if (!problem.empty()) console.error("VeltoLA: " + std::string(problem) + "\n");
  return kExitUsage;
}

}  // namespace

int analyzeLog(int argc, const char* const argv[], Console& console, Env& env) {
  console.nameProgram("VeltoLA");
  if (answeredRequest(argc, argv, "VeltoLA", printHelp, console)) return kExitComplete;
  const ParsedCommand parsed = parseAnalyzerCommand(argc, argv);
  if (!parsed.command) return failUsage(console, parsed.problem);
  const AnalyzerCommand& command = *parsed.command;

  console.write("VeltoLA-THE Log Analyzer for VeltoBASE\n");
  console.write("Initializing the counters\n");
  LogCounters counters;
  resetCounters(counters);
  PatternTable patterns;
  const std::optional<std::string> patternFile = loadPatterns(patterns, console, env);
  if (!patternFile) return kExitPatternFile;

  std::vector<LineRun> lines;
  if (command.all) {
    if (const int status = findEveryLine(console, env, lines)) return status;
  } else {
    for (std::string_view line : command.lines) lines.push_back(lineRun(std::string(line)));
  }
  TransferTables tables;
  // What only the page and the JSON show is kept only for them.
  RunDetail detail;
  const bool webFiles = command.htmlFile || command.jsonFile || command.historyFile;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    LineRun& line = lines[i];
    announceLog(console, line.logPath);
    if (i == 0) {
      // Every log is looked up, and no output may take the place of what
      // the run reads or writes, before the first is read.
      for (LineRun& each : lines) {
        if (!each.hostPath.empty()) continue;
        const std::optional<std::string> hostPath = env.hostDrivePath(each.logPath);
        if (!hostPath) return failLogRead(console, env, each.logPath, hostPath, {});
        each.hostPath = *hostPath;
      }
      if (const std::string clash = clashOfOutputs(env, command, *patternFile, lines); !clash.empty())
        return failUsage(console, clash);
    }
    if (const int status = scanLine(console, env, patterns, tables, webFiles, line)) return status;
    addCounters(counters, line.counters);
    addDetail(detail, line.detail);
    normalizeTimes(line.counters);
  }
  // The sum's tables are the tables; its times carried into minutes once.
  counters.bbsFileCount = tables.bbsFileNames.count();
  counters.mailFileCount = tables.mailFileNames.count();
  normalizeTimes(counters);
  lowerCaseNames(tables);
  ShownReports reports;
  if (const int status = writeReports(counters, tables, console, env, reports)) return status;
  if (!webFiles) return kExitComplete;

  // The history is read before the page, which draws it, and put in place
  // once the page and the JSON are.
  std::optional<KeptHistory> history;
  if (command.historyFile) {
    std::vector<std::string> typed;
    for (const LineRun& line : lines) typed.push_back(line.line);
    history.emplace(std::string(*command.historyFile), std::move(typed));
    if (const int status = history->read(console, env)) return status;
  }
  const std::string generated = localTime(env.now());
  const RunFiles files = runFiles(lines);
  const RunSummary run{files.line, files.logPath, files.logFile, files.logSize, generated, counters,
                       tables,     detail,        reports,       lines,         history ? &history->trend() : nullptr};
  const std::string entry = history ? historyEntry(run) : std::string();
  if (history) history->addPoint(entry);
  if (command.htmlFile) {
    if (const int status = publishFile(console, env, *command.htmlFile, reportPage(run), kExitHtmlPage)) return status;
  }
  if (command.jsonFile) {
    if (const int status = publishFile(console, env, *command.jsonFile, reportJson(run), kExitJson)) return status;
  }
  if (history) return history->store(console, env, entry);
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
                "Usage: VeltoLA [--html FILE] [--json FILE] [--history FILE] LINE [LINE...] | --all\n"
                "  --html FILE  also write the reports and their charts as a web page\n"
                "  --json FILE  also write the counters and file names as JSON\n"
                "  --history FILE  also keep the run in a history, drawn on the page\n"
                "  --all        every line from 0 to 16 whose log is there\n"
                "Exit status: 0 complete, 255 wrong command line, 1 out of memory,\n"
                "  100 VeltoLA.Cfg, 101 the log, 102 to 105 and 107 the reports,\n"
                "  108 the --html file, 109 the --json file, 110 the --history file.\n");
}
