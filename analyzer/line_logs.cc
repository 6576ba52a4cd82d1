/*
 * Takes each log from a line's number to a filled LineRun: first its path as messages show it,
 * then its path on the host, then the counters, detail and size that the scan leaves. findLines,
 * lookUpLogs and scanLines work in that order on one vector, each relying on what the step before
 * put there. Trouble with a single log is reported through failLogRead, and the first such log
 * ends the run.
 */
#include "analyzer/line_logs.h"

#include <memory>
#include <optional>

#include "analyzer/scan/pattern_table.h"
#include "analyzer/scan/period.h"
#include "analyzer/scan/scan_log.h"
#include "common/console/console.h"
#include "common/console/exit_status.h"
#include "common/file/env.h"
#include "common/file/line_reader.h"
#include "common/file/trust.h"
#include "common/text/cp437.h"

namespace {

constexpr std::size_t kLineBuffer = 1000;

// An empty hostPath means the lookup itself failed, so there is no host path to show and reason
// goes unused. In the other cases the explanation names the host's file and may carry a hint.
int failLogRead(Console& console, Env& env, const std::string& logPath, const std::optional<std::string>& hostPath,
                std::string_view reason) {
  console.cannotRead(logPath);
  if (!hostPath) {
    console.explain(logPath, "a folder on the way to it could not be searched");
    return kExitLog;
  }
  std::string hint = env.missingOnDrive(logPath);
  // The combined log is one the operator makes: say how, where it is missing.
  if (hint.starts_with("no Line" + std::to_string(kHighestLine) + ".Log in "))
    hint += "; line " + std::to_string(kHighestLine) + " is the log you join from several lines: see VeltoLA(1)";
  console.explain(env.shownPath(*hostPath), reason, hint);
  return kExitLog;
}

LineRun lineRun(std::string line, std::string hostPath = {}) {
  LineRun run;
  // The path has to be built before line is moved from. A hostPath left empty marks the run as not
  // yet looked up, which lookUpLogs goes by.
  run.logPath = logPathOf(line);
  run.line = std::move(line);
  run.hostPath = std::move(hostPath);
  return run;
}

// Every line log from 0 to kHighestLogOfAll that is on the drive, in order.
int findEveryLine(Console& console, Env& env, std::vector<LineRun>& lines) {
  for (int number = 0; number <= kHighestLogOfAll; ++number) {
    const std::string line = std::to_string(number);
    const std::string logPath = logPathOf(line);
    const std::optional<std::string> hostPath = env.hostDrivePath(logPath);
    if (!hostPath) return failLogRead(console, env, logPath, hostPath, {});
    const EntryStatus status = env.entryStatus(*hostPath, true);
    // A number without a log is passed over in silence, but one that could not be checked stops
    // the run, so that the totals do not quietly lack a line.
    if (status.lookup == Lookup::failed) return failLogRead(console, env, logPath, hostPath, kReadFailed);
    if (status.lookup == Lookup::refused) return failLogRead(console, env, logPath, hostPath, kRefusedReason);
    if (status.lookup == Lookup::found) lines.push_back(lineRun(line, *hostPath));
  }
  // Returning 0 promises at least one line: analyzeLog takes lines.front() right after.
  if (!lines.empty()) return 0;
  console.error("***ERROR: No line log found in \\Velto\\LogFiles!***\n");
  if (const std::optional<std::string> logFiles = env.hostDrivePath("\\Velto\\LogFiles"))
    console.explain(env.shownPath(*logFiles), "no Line0.Log to Line" + std::to_string(kHighestLogOfAll) + ".Log",
                    env.missingOnDrive("\\Velto\\LogFiles"));
  return kExitLog;
}

// Reads one line's log to its end into the line's own counters and detail.
int scanLine(Console& console, Env& env, const PatternTable& patterns, const AnalyzerCommand& command,
             const LogReading& reading, TransferTables& tables, LineRun& line) {
  // Held as an optional because failLogRead takes one; here it is always set.
  const std::optional<std::string> hostPath = line.hostPath;
  LineReader log(kLineBuffer, LineReader::LongLine::skipRest, reading.readBuffer, [&console] { console.flush(); },
                 reading.firstRead);
  Opened<ReadableFile> opened = env.openForRead(line.hostPath);
  if (!opened.file) return failLogRead(console, env, line.logPath, hostPath, opened.reason);
  // The cut is the reader's file, and tells what it read of the log.
  const PeriodCut* cut = nullptr;
  if (command.period.asked()) {
    std::unique_ptr<PeriodCut> cutLog = reading.plainPeriod
                                            ? cutToPeriodPlainly(std::move(opened.file), command.period)
                                            : cutToPeriod(std::move(opened.file), command.period, reading.periodBlock);
    // Taken before the move, which empties cutLog. The pointer is good only while the reader keeps
    // the file, and it is used until the sizes are read below.
    cut = cutLog.get();
    opened.file = std::move(cutLog);
  }
  if (!log.open(std::move(opened.file))) return failLogRead(console, env, line.logPath, hostPath, kReadFailed);

  console.write(cp437::kProgressMark);
  console.write("Culminating Statistics for OutPut \n");
  // The counters are this line's own, while the tables are shared by the run, so names from later
  // logs join those of earlier ones.
  ScanState scan(line.counters, tables, console);
  if (command.webFiles()) {
    line.detail.activity = Activity(reading.dating);
    scan.detail = &line.detail;
  }
  if (!scanLog(log, patterns, scan, reading.mode))
    return failLogRead(console, env, line.logPath, hostPath, kReadFailed);
  line.logFile = env.shownPath(line.hostPath);
  // With a period the reader sees only what the cut hands on, so the log's size has to come from
  // the cut. If 1200 of 5000 bytes fall in the period, logSize is still 5000.
  line.logSize = cut != nullptr ? cut->logBytes() : log.bytesRead();
  // Set only when a period was asked: a log that is simply empty does not count. It is no failure
  // either, and the run goes on with zero counts for this line.
  line.periodEmpty = cut != nullptr && cut->bytesHandedOn() == 0;
  if (line.periodEmpty) console.explain(line.logPath, "no line " + periodWords(command.period));
  return 0;
}

}  // namespace

// The word goes in unchanged: "3" gives \Velto\LogFiles\Line3.Log and "03" gives Line03.Log.
// Nothing is checked here, so a typed line must have passed the parser, which refuses slashes.
std::string logPathOf(std::string_view line) { return "\\Velto\\LogFiles\\Line" + std::string(line) + ".Log"; }

int findLines(Console& console, Env& env, const AnalyzerCommand& command, std::vector<LineRun>& lines) {
  if (command.all) return findEveryLine(console, env, lines);
  // Only the names are set here; whether the logs exist is not yet known.
  for (std::string_view line : command.lines) lines.push_back(lineRun(std::string(line)));
  return 0;
}

void announceLog(Console& console, const std::string& logPath) {
  console.write(cp437::kProgressMark);
  console.write("Attaching stream and opening: ");
  console.writeTyped(logPath);  // the line number as typed
  console.write(" for scan.\n");
  // The open may wait (a FIFO): the message naming the log is shown first.
  console.flush();
}

// Runs over all the lines before any is scanned, as analyzeLog next compares the outputs with
// these logs.
int lookUpLogs(Console& console, Env& env, std::vector<LineRun>& lines) {
  for (LineRun& line : lines) {
    // Lines found through --all already have their host path.
    if (!line.hostPath.empty()) continue;
    const std::optional<std::string> hostPath = env.hostDrivePath(line.logPath);
    if (!hostPath) return failLogRead(console, env, line.logPath, hostPath, {});
    line.hostPath = *hostPath;
  }
  return 0;
}

int scanLines(Console& console, Env& env, const PatternTable& patterns, const AnalyzerCommand& command,
              const LogReading& reading, TransferTables& tables, std::vector<LineRun>& lines) {
  for (LineRun& line : lines) {
    // Comparing addresses tells the first element from the rest, even if two lines had equal
    // contents.
    if (&line != &lines.front()) announceLog(console, line.logPath);
    // Lines scanned before a failing one keep their figures, but analyzeLog returns on the status
    // before it writes a report.
    if (const int status = scanLine(console, env, patterns, command, reading, tables, line)) return status;
  }
  return 0;
}
