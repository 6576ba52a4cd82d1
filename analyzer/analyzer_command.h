// What VeltoLA's command line asks for, and the texts that explain it.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analyzer/scan/period.h"

class Console;

// The lines a run may name, 0 to kHighestLine: the last names the combined
// log the operator builds.  --all takes the line logs, 0 to kHighestLogOfAll.
inline constexpr std::int64_t kHighestLine = 17;
inline constexpr int kHighestLogOfAll = 16;

// The file name of standard output, for --html and --json: that file is
// written there, and the console's texts go to the error stream instead.
inline constexpr std::string_view kStandardOutput = "-";

// The lines to analyze, the days to report, and the files to write beside
// the reports:
//   VeltoLA [--since DAY] [--until DAY] [--html FILE] [--json FILE]
//           [--history FILE] LINE [LINE...] | --all
// each option at most once, in any order, before the lines; FILE is any
// path ("-" for standard output, for one of --html and --json), DAY a
// day as dayOfWord reads it, the --since no later than the
// --until.  A line is read as a decimal number, 0 to kHighestLine, and holds
// no "/" or "\", since it becomes part of the log's name; no line twice as
// typed.  --all takes every line log there is instead.
struct AnalyzerCommand {
  std::vector<std::string_view> lines;  // as typed, in order; none with all
  bool all = false;
  std::optional<std::string_view> htmlFile;
  std::optional<std::string_view> jsonFile;
  std::optional<std::string_view> historyFile;
  Period period;  // none asked: the whole of each log

  // Whether the run writes more than the reports.
  bool webFiles() const { return htmlFile || jsonFile || historyFile; }
  // Whether the page or the JSON goes to standard output ("-").
  bool writesStandardOutput() const { return htmlFile == kStandardOutput || jsonFile == kStandardOutput; }
};

// The command, or nullopt when the command line asks for nothing of the
// kind; `problem` then says why ("18: no such line (0 to 17)").
struct ParsedCommand {
  std::optional<AnalyzerCommand> command;
  std::string problem;
};
// `now` is the run's clock, for "today" and "yesterday".
ParsedCommand parseAnalyzerCommand(int argc, const char* const argv[], std::time_t now);

// A wrong command line: the usage text on standard output, then the line
// saying why on the error stream; returns the status of a wrong command
// line.
int failUsage(Console& console, std::string_view problem);

// Writes the usage text to standard output.
void printUsage(Console& console);

// The usage text, then the options and the exit statuses: the answer to
// --help.
void printHelp(Console& console);
