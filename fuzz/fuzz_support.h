// Shared pieces of the fuzz targets: a program's main routine run in
// process on an in-memory file tree, and a check that aborts with a message.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

class Console;
class Env;
class MemoryEnv;

// An input of the analyzer targets is a pattern file, this separator and a
// log; an input without it is a log, read with the sample's pattern file.
inline constexpr std::string_view kLogSeparator = "\xFFLOG\xFF";
// The sample installation's pattern file.
const std::string& samplePatternFile();
// What a program's main routine returned and wrote to its console.
struct ProgramRun {
  int status;
  std::string shown;   // standard output
  std::string errors;  // the error stream
};

// Runs a main routine in process with argv on env, its console captured.
ProgramRun runMain(int (*main)(int, const char* const[], Console&, Env&), const char* const argv[], Env& env);

// The bytes of a file the run must have written, valid while env is unchanged.
std::string_view written(const MemoryEnv& env, const std::string& path);

#define FUZZ_CHECK(condition)                                                          \
  do {                                                                                 \
    if (!(condition)) {                                                                \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                    \
    }                                                                                  \
  } while (false)
