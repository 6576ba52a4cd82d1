// The analyzer's main routine: one run over one line's log.
#pragma once

class Console;
class Env;

// Checks the command line, loads the patterns, scans the log of the line
// named on it and writes the reports, then the web page and the JSON when
// asked for, every file through env.  Owns the run's counters, patterns,
// name tables and open log.  Returns the exit status.
int analyzeLog(int argc, const char* const argv[], Console& console, Env& env);

// Writes the usage text to standard output.
void printUsage(Console& console);

// The usage text, then the options and the exit statuses: the answer to
// --help.
void printHelp(Console& console);
