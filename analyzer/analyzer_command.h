// What VeltoLA's command line asks for.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The line to analyze, and the files to write beside the reports:
//   VeltoLA [--html FILE] [--json FILE] LINE
// each option at most once, in either order, before the line; FILE is any
// path.  The line is read as a decimal number, 0 to 17, and holds no "/"
// or "\", since it becomes part of the log's name.
struct AnalyzerCommand {
  std::string_view line;
  std::optional<std::string_view> htmlFile;
  std::optional<std::string_view> jsonFile;
};

// The command, or nullopt when the command line asks for nothing of the
// kind: the usage text is then shown, after `problem` on the error stream
// where it is not empty (a word beginning "--" that is no option, an option
// without its file).
struct ParsedCommand {
  std::optional<AnalyzerCommand> command;
  std::string problem;
};
ParsedCommand parseAnalyzerCommand(int argc, const char* const argv[]);
