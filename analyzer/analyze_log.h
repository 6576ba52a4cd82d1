// The analyzer's main routine: one run over one line's log.
#pragma once

#include "common/command_line.h"

class Console;
class Env;

// Exit statuses of VeltoLA besides those of every program (command_line.h).
inline constexpr int kExitPatternFile = 100;
inline constexpr int kExitLog = 101;

// Checks the command line, loads the patterns, scans the log of the line
// named by argv[1] and writes the reports, every file through env.  Owns the
// run's counters, patterns, name tables and open log.  Returns the exit
// status.
int analyzeLog(int argc, const char* const argv[], Console& console, Env& env);

// Writes the usage text to standard output.
void printUsage(Console& console);
