// The creator's main routine: language file in, pattern file out.
#pragma once

class Console;
class Env;

// Reads the language file named by argv[1] and writes the 14 lines of
// "VeltoLA.Cfg" into the current directory, both through env.  Owns both
// files.  Returns the exit status.
int createPatternFile(int argc, const char* const argv[], Console& console, Env& env);

// Writes the usage text to standard output.
void printCreatorUsage(Console& console);
