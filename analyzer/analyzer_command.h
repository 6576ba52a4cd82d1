// What VeltoLA's command line asks for.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The lines to analyze, and the files to write beside the reports:
//   VeltoLA [--html FILE] [--json FILE] [--history FILE] LINE [LINE...]
//   VeltoLA [--html FILE] [--json FILE] [--history FILE] --all
// each option at most once, in any order, before the lines; FILE is any
// path.  A line is read as a decimal number, 0 to 17, and holds no "/" or
// "\", since it becomes part of the log's name; no line twice as typed.
// --all takes every line from 0 to 16 whose log is there instead.
struct AnalyzerCommand {
  std::vector<std::string_view> lines;  // as typed, in order; none with all
  bool all = false;
  std::optional<std::string_view> htmlFile;
  std::optional<std::string_view> jsonFile;
  std::optional<std::string_view> historyFile;
};

// The command, or nullopt when the command line asks for nothing of the
// kind: the usage text is then shown, after `problem` on the error stream
// where it is not empty (a word beginning "--" that is no option, an option
// without its file or given twice).
struct ParsedCommand {
  std::optional<AnalyzerCommand> command;
  std::string problem;
};
ParsedCommand parseAnalyzerCommand(int argc, const char* const argv[]);
