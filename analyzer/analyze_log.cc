#include "analyzer/analyze_log.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analyzer/analyzer_command.h"
#include "analyzer/line_logs.h"
#include "analyzer/output_clash.h"
#include "analyzer/reports/reports.h"
#include "analyzer/scan/lead_in.h"
#include "analyzer/scan/log_counters.h"
#include "analyzer/scan/pattern_table.h"
#include "analyzer/scan/run_detail.h"
#include "analyzer/scan/transfer_line.h"
#include "analyzer/web/history.h"
#include "analyzer/web/report_json.h"
#include "analyzer/web/report_page.h"
#include "analyzer/web/run_summary.h"
#include "common/console/command_line.h"
#include "common/console/console.h"
#include "common/console/exit_status.h"
#include "common/file/env.h"

namespace {

// What the run found, summed over its lines, as the files are made of it.
struct RunFigures {
  LogCounters counters;
  TransferTables tables;
  RunDetail detail;
  ShownReports reports;
};

// The sum of the lines' figures: counters added as the record adds, each
// line's times and the sum's carried into minutes once, the sum's tables
// the tables, their names lower-cased as the File report lists them.
void sumLines(std::vector<LineRun>& lines, RunFigures& run) {
  for (LineRun& line : lines) {
    addCounters(run.counters, line.counters);
    addDetail(run.detail, line.detail);
    normalizeTimes(line.counters);
  }
  run.counters.bbsFileCount = run.tables.bbsFileNames.count();
  run.counters.mailFileCount = run.tables.mailFileNames.count();
  normalizeTimes(run.counters);
  lowerCaseNames(run.tables);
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

// A page or a JSON put in place of its file, or written to standard output
// for "-".
int publishOutput(Console& console, Env& env, std::string_view file, std::string_view bytes, int failureStatus) {
  if (file != kStandardOutput) return publishFile(console, env, file, bytes, failureStatus);
  if (console.writeData(bytes)) return 0;
  console.cannotWrite(file);
  console.explain("standard output", "it could not be written");
  return failureStatus;
}

// The page, the JSON and the history, as the command asks: the history is
// read before the page, which draws it, and added to once the page and the
// JSON are in place.
int writeWebFiles(Console& console, Env& env, const AnalyzerCommand& command, const RunFigures& figures,
                  const std::vector<LineRun>& lines) {
  std::optional<KeptHistory> history;
  if (command.historyFile) {
    std::vector<std::string> typed;
    for (const LineRun& line : lines) typed.push_back(line.line);
    history.emplace(std::string(*command.historyFile), std::move(typed));
    if (const int status = history->read(console, env)) return status;
  }
  const std::optional<LocalMoment> now = localMoment(env.now());
  const std::string generated = now ? now->iso() : std::string();
  const RunFiles files = runFiles(lines);
  const RunSummary run{.line = files.line,
                       .logPath = files.logPath,
                       .logFile = files.logFile,
                       .logSize = files.logSize,
                       .generated = generated,
                       .counters = figures.counters,
                       .tables = figures.tables,
                       .detail = figures.detail,
                       .reports = figures.reports,
                       .lines = lines,
                       .trend = history ? &history->trend() : nullptr,
                       .period = command.period};
  const std::string entry = history ? historyEntry(run) : std::string();
  if (history) history->addPoint(entry);
  if (command.htmlFile) {
    if (const int status = publishOutput(console, env, *command.htmlFile, reportPage(run), kExitHtmlPage))
      return status;
  }
  if (command.jsonFile) {
    if (const int status = publishOutput(console, env, *command.jsonFile, reportJson(run), kExitJson))
      return status;
  }
  return history ? history->store(console, env, entry) : kExitComplete;
}

}  // namespace

int analyzeLog(int argc, const char* const argv[], Console& console, Env& env) {
  return analyzeLog(argc, argv, console, env, LogReading{});
}

int analyzeLog(int argc, const char* const argv[], Console& console, Env& env, const LogReading& reading) {
  console.nameProgram("VeltoLA");
  if (answeredRequest(argc, argv, "VeltoLA", printHelp, console)) return kExitComplete;
  const ParsedCommand parsed = parseAnalyzerCommand(argc, argv, env.now());
  if (!parsed.command) return failUsage(console, parsed.problem);
  const AnalyzerCommand& command = *parsed.command;
  if (command.writesStandardOutput()) console.giveStandardOutputToData();

  console.write("VeltoLA-THE Log Analyzer for VeltoBASE\n");
  console.write("Initializing the counters\n");
  RunFigures figures;
  resetCounters(figures.counters);
  PatternTable patterns;
  const std::optional<std::string> patternFile = loadPatterns(patterns, console, env);
  if (!patternFile) return kExitPatternFile;

  // Every log is looked up, and no output may take the place of what the
  // run reads or writes, before the first is read; the first log is named
  // before any is looked up.
  std::vector<LineRun> lines;
  if (const int status = findLines(console, env, command, lines)) return status;
  announceLog(console, lines.front().logPath);
  if (const int status = lookUpLogs(console, env, lines)) return status;
  if (const std::string clash = clashOfOutputs(env, command, *patternFile, lines); !clash.empty())
    return failUsage(console, clash);

  if (const int status = scanLines(console, env, patterns, command, reading, figures.tables, lines)) return status;
  sumLines(lines, figures);
  if (const int status = writeReports(figures.counters, figures.tables, console, env, figures.reports)) return status;
  if (!command.webFiles()) return kExitComplete;
  return writeWebFiles(console, env, command, figures, lines);
}
