// The creator's main routine: language file in, pattern file out.
#pragma once

#include "common/command_line.h"

class Console;
class Env;

// Exit statuses of VeltoLACFG besides those of every program (command_line.h).
inline constexpr int kExitLanguageFile = 100;
inline constexpr int kExitPatternFileWrite = 101;

// Reads the language file named by argv[1] and writes the 14 lines of
// "VeltoLA.Cfg" into the current directory, both through env.  Owns both
// files.  Returns the exit status.
int createPatternFile(int argc, const char* const argv[], Console& console, Env& env);

// Writes the usage text to standard output.
void printCreatorUsage(Console& console);
