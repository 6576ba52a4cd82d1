// Runs a built program as an operator would, capturing what it shows.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct RunResult {
  std::string out;
  std::string err;
  int status = -1;  // the exit status as a shell shows it (0 to 255), or 128 + signal
};

// What the program's standard output is.
enum class StdoutMode {
  captured,    // a pipe read to its end
  closed,      // no descriptor 1 at all
  brokenPipe,  // a pipe whose reading end is already closed
};

// Runs program with args in the directory cwd, standard input empty.
RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::filesystem::path& cwd, StdoutMode mode = StdoutMode::captured);
