// Shared pieces of the fuzz targets: a program's main routine run in
// process on an in-memory file tree, and a check that aborts with a message.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

class Console;
class Env;
class MemoryEnv;

// An input of the analyzer targets is a pattern file, this separator and a
// log; an input without it is a log, read with the sample's pattern file.
inline constexpr std::string_view kLogSeparator = "\xFFLOG\xFF";
// Puts an analyzer input's pattern file and log (or the sample's pattern
// file) where VeltoLA 1 in /drive/work reads them; returns the log.
std::string_view installAnalyzerInput(MemoryEnv& env, std::string_view input);
// How many times part stands in text.
std::size_t occurrences(std::string_view text, std::string_view part);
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

// The CR LF-ended rows of a report, as views into it.
std::vector<std::string_view> rows(std::string_view report);
// The decimal number in text, which may start with blanks and a minus sign
// and ends at the first byte that is not a digit.
std::int64_t numberIn(std::string_view text);
// The number after the "=" of a value row.
std::int64_t valueOf(std::string_view row);
// Whether text is valid UTF-8: no stray, cut or overlong sequence, no
// surrogate, nothing past U+10FFFF.
bool validUtf8(std::string_view text);

#define FUZZ_CHECK(condition)                                                          \
  do {                                                                                 \
    if (!(condition)) {                                                                \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                    \
    }                                                                                  \
  } while (false)
