// The logs of a run's lines: named, found on the drive, and scanned.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "analyzer/analyzer_command.h"
#include "analyzer/scan/line_run.h"
#include "analyzer/scan/period.h"
#include "analyzer/scan/scan_log.h"
#include "common/file/line_reader.h"

class Console;
class Env;
struct PatternTable;

// The log of a line, as the messages show it, built from the line as typed:
// "\Velto\LogFiles\Line" + line + ".Log".
std::string logPathOf(std::string_view line);

// The run's lines, in order: those the command names, or with --all every
// line log from 0 to kHighestLogOfAll that is there, each then looked up
// already; 0, or the log's status once the console has said why (none
// there included).
int findLines(Console& console, Env& env, const AnalyzerCommand& command, std::vector<LineRun>& lines);

// "■ Attaching stream and opening: LOG for scan.", shown before the open,
// which may wait.
void announceLog(Console& console, const std::string& logPath);

// Where each log not yet looked up stands on the host; 0, or the log's
// status once the console has said why.
int lookUpLogs(Console& console, Env& env, std::vector<LineRun>& lines);

// How the logs are read: the product's sizes and its fast paths; tests take
// others, so that lines fall across every block's end, and the plain twins.
struct LogReading {
  std::size_t readBuffer = 1024 * 1024;  // the reader's buffer from its second read on
  std::size_t firstRead = LineReader::kFirstBufferSize;
  std::size_t periodBlock = kPeriodBlock;
  bool plainPeriod = false;  // the period cut by its plain twin
  Dating dating = Dating::fast;
  ScanMode mode = ScanMode::screened;
};

// Reads each line's log to its end, cut to the command's period, into the
// line's own counters and detail (the detail only for the web files), its
// names into the run's tables after those of the lines before; each
// announced before it is opened, but the first, which the run announced
// before any was looked up.  0, or the status of the log that could not be
// read.  A log that holds no line of the period asked is said so on the
// error stream, and scanned as the empty log it then is.
int scanLines(Console& console, Env& env, const PatternTable& patterns, const AnalyzerCommand& command,
              const LogReading& reading, TransferTables& tables, std::vector<LineRun>& lines);
