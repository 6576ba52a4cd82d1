// The analyzer's main routine: one run over the logs of the lines named.
#pragma once

class Console;
class Env;

// Parses the command, loads the patterns, finds the logs and checks the
// outputs, scans each line, writes the reports, then the web page, the JSON
// and the history when asked for, every file through env.  Owns the run's
// counters, patterns, name tables and lines.  Returns the exit status.
int analyzeLog(int argc, const char* const argv[], Console& console, Env& env);
// The same, with the logs read as `reading` says (tests).
struct LogReading;
int analyzeLog(int argc, const char* const argv[], Console& console, Env& env, const LogReading& reading);
