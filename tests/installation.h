// A throw-away installation of the old system for end-to-end runs: a drive
// directory with Velto/LogFiles and a working directory beside them.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "run_program.h"
#include "temp_dir.h"

// Code page 437 bytes for the box characters written in UTF-8 in the tests.
std::string cp437(std::string_view utf8);

// The pattern texts the tests' logs are written with, one per pattern-file
// line, in file order.
extern const std::vector<std::string> kTestPatterns;

// A pattern file from the lines given, each ended by CR LF.
std::string patternFile(const std::vector<std::string>& lines);

// The 18-column lead-in in front of a log message.
std::string logLine(std::string_view message);

class Installation {
 public:
  Installation();

  std::filesystem::path drive() const { return dir_.path() / "drive"; }
  std::filesystem::path work() const { return dir_.path() / "drive" / "work"; }
  void writeLog(std::string_view name, std::string_view bytes) const;
  void writeWork(std::string_view name, std::string_view bytes) const;
  std::string readWork(std::string_view name) const { return dir_.read(work() / name); }
  // The names of the entries of the working directory.
  std::set<std::string> workEntries() const;

  // Makes the installation nobody's, for unprivileged runs (RunOptions), when
  // the tests run as root.
  void giveToNobody() const;

  RunResult analyze(const std::vector<std::string>& args, const RunOptions& options = {}) const;
  RunResult create(const std::vector<std::string>& args, const RunOptions& options = {}) const;

 private:
  TempDir dir_;
};

// What VeltoLA shows before it scans the log named "\Velto\LogFiles\Line" + arg + ".Log".
std::string scanPrelude(std::string_view arg);

// A stored report as the console shows it: LF line ends and the plural
// Excemption labels.
std::string asShown(std::string stored);

// The report files of the working directory as the console shows them: LF
// line ends and the plural Excemption labels.  Empty when one is missing.
std::string reportsAsShown(const Installation& installation);

// Splits a run's standard output into the part before the reports and the
// reports themselves.
std::string beforeReports(const std::string& out);
std::string reportsPart(const std::string& out);

// A golden report of tests/golden/SET, kept there in UTF-8 with LF line
// ends, as the report file holds it (code page 437, CR LF).
std::string goldenReport(const std::string& set, const std::string& name);

// The first line of an error stream, with its line end, and what follows
// it (the line that says why, on a host that gives one).
std::string firstLine(const std::string& err);
std::string secondLine(const std::string& err);

// The value on the first row of a report file whose label starts with the
// given text (UTF-8), blanks trimmed.
std::string reportValue(const std::string& report, std::string_view labelUtf8);
