// Shared pieces of the fuzz targets: a scratch directory to run in, file
// helpers, and a check that aborts with a message.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

// Makes a new directory under /tmp, with subdirs, and enters it.
void enterScratchDirectory(const char* subdirs);

class Console;

// What a program's main routine returned and wrote to standard output.
struct ProgramRun {
  int status;
  std::string shown;
};

// Runs a main routine in process with argv, its console's standard output
// captured and its error stream dropped.
ProgramRun runMain(int (*main)(int, const char* const[], Console&), const char* const argv[]);

void writeFile(const std::string& path, std::string_view bytes);
std::string readFile(const std::string& path);

#define FUZZ_CHECK(condition)                                                          \
  do {                                                                                 \
    if (!(condition)) {                                                                \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                    \
    }                                                                                  \
  } while (false)
