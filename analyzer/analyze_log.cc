#include "analyzer/analyze_log.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "analyzer/connect_line.h"
#include "analyzer/line_classifier.h"
#include "analyzer/log_counters.h"
#include "analyzer/pattern_table.h"
#include "analyzer/reports.h"
#include "analyzer/transfer_line.h"
#include "common/console.h"
#include "common/cp437.h"
#include "common/decimal.h"
#include "common/env.h"
#include "common/host_path.h"
#include "common/line_reader.h"

namespace {

constexpr std::size_t kLineBuffer = 1000;
constexpr std::size_t kLogReadBlock = 1024 * 1024;
constexpr std::int64_t kHighestLine = 17;

// The kind of the last session line seen; it decides where a transfer goes.
enum class SessionKind { none, mail, bbs };

// What the scan does with a line of one of the rows 2 to 16: show the
// message, raise the counter (if any), and start a session of the kind given
// (none leaves sessionKind as it is).  Exception messages stay visible; the
// others are backspaced over.
struct ScanRow {
  std::string_view message;
  std::int32_t LogCounters::*counter;
  bool staysVisible;
  SessionKind starts;
};

constexpr ScanRow kScanRows[kSlotCount] = {
    {},  // connect lines go to parseConnectLine
    {"New User Found", nullptr, false, SessionKind::none},
    {"BBS Session Found", &LogCounters::bbsSessions, false, SessionKind::bbs},
    {"LOST CARRIER Found", nullptr, false, SessionKind::none},
    {"Mailer EXCEMPTION Found", &LogCounters::mailerExcemptions, true, SessionKind::none},
    {"NNTP EXCEMPTION Found", &LogCounters::nntpExcemptions, true, SessionKind::none},
    {"NNTPPOST EXCEMPTION Found", &LogCounters::nntpPostExcemptions, true, SessionKind::none},
    {"VeltoBASE Online Found", nullptr, false, SessionKind::none},
    {"VeltoBASE Offline Found", nullptr, false, SessionKind::none},
    {"Password Session Found", &LogCounters::protectedSessions, false, SessionKind::mail},
    {"Public Session Found", &LogCounters::publicSessions, false, SessionKind::mail},
    {"Unlisted Session Found", &LogCounters::unlistedSessions, false, SessionKind::mail},
    {"File Request Found", &LogCounters::fileRequests, false, SessionKind::none},
    {"Answering Ring Found", nullptr, false, SessionKind::none},
    {"Wazoo Session Found", nullptr, false, SessionKind::none},
    {"Calling Out Found", &LogCounters::dialOuts, false, SessionKind::none},
};

// As many backspaces as a message has characters (none has more than 32).
std::string_view backspaces(std::size_t count) {
  constexpr std::string_view kBackspaces = "\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b";
  return kBackspaces.substr(0, count);
}

// What the console shows for a line of each of the rows 1 to 15: the message
// between bells and ending its line when it stays visible, else followed by
// the backspaces that go back over it.  Each is written in one piece.
std::array<std::string, kSlotCount> rowMessages() {
  std::array<std::string, kSlotCount> shown;
  for (std::size_t row = 1; row < kSlotCount; ++row) {
    const std::string_view message = kScanRows[row].message;
    if (kScanRows[row].staysVisible)
      shown[row] = "\a\a" + std::string(message) + "\a\a\n";
    else
      shown[row] = std::string(message) + std::string(backspaces(message.size()));
  }
  return shown;
}

// The state of one scan, owned by analyzeLog.
struct ScanState {
  LogCounters& counters;
  TransferTables& tables;
  Console& console;
  const std::array<std::string, kSlotCount> shown = rowMessages();  // by row
  SessionKind sessionKind = SessionKind::none;
};

bool acceptableLine(std::string_view argument) {
  // The argument becomes part of a file name: it may not leave LogFiles.
  if (argument.find_first_of("/\\") != std::string_view::npos) return false;
  const std::int64_t line = parseDecimal(argument);
  return line >= 0 && line <= kHighestLine;
}

void countEvent(int index, ScanState& scan) {
  const ScanRow& row = kScanRows[index];
  scan.console.write(scan.shown[static_cast<std::size_t>(index)]);
  if (row.staysVisible) scan.console.flush();
  if (row.counter != nullptr) bump(scan.counters.*row.counter);
  if (row.starts != SessionKind::none) scan.sessionKind = row.starts;
}

void handleTransfer(LineReader& log, std::string_view line, ScanState& scan) {
  scan.console.write("File Transfer Found:");
  switch (scan.sessionKind) {
    case SessionKind::mail:
      scan.console.write(" =>Mail<= ");
      parseMailTransfer(log, line, scan.counters, scan.tables.mailFileNames);
      scan.console.write(backspaces(10));
      break;
    case SessionKind::bbs:
      scan.console.write(" =>BBS<= ");
      parseBbsTransfer(log, line, scan.counters, scan.tables.bbsFileNames);
      scan.console.write(backspaces(9));
      break;
    case SessionKind::none:
      scan.console.write("Orphaned File Found!\n");
      break;
  }
  scan.console.write(backspaces(20));
}

// Reads the log to its end, acting on the first row each line matches.
// False on a read error.
bool scanLog(LineReader& log, const PatternTable& patterns, ScanState& scan) {
  LineClassifier classifier(patterns);
  while (!log.atEnd()) {
    // Lines that match no row need not be taken apart one by one.
    const std::string_view line = classifier.screensLines() ? log.readInterestingLine(classifier) : log.readLine();
    if (log.readError()) return false;
    const int row = classifier.classify(line);
    if (row == static_cast<int>(Slot::connect))
      parseConnectLine(line, patterns, scan.counters, scan.console);
    else if (row == kTransferRow)
      handleTransfer(log, line, scan);
    else if (row != kNoRow)
      countEvent(row, scan);
  }
  return !log.readError();
}

int failLogRead(Console& console, const std::string& logPath) {
  console.cannotRead(logPath);
  return kExitLog;
}

}  // namespace

int analyzeLog(int argc, const char* const argv[], Console& console, Env& env) {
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
  console.write("Attaching stream and opening: " + logPath + " for scan.\n");
  LineReader log(kLineBuffer, LineReader::LongLine::skipRest, kLogReadBlock, [&console] { console.flush(); });
  if (!log.open(env.openForRead(hostDrivePath(env, logPath)))) return failLogRead(console, logPath);

  console.write(cp437::kProgressMark);
  console.write("Culminating Statistics for OutPut \n");
  TransferTables tables;
  ScanState scan{counters, tables, console};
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
