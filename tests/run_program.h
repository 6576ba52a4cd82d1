// Runs a built program as an operator would, capturing what it shows.
#pragma once

#include <filesystem>
#include <functional>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

struct RunResult {
  std::string out;
  std::string err;
  int status = -1;  // the exit status as a shell shows it (0 to 255), or 128 + signal
  long peakKiB = 0;  // the program's peak resident memory
};

// What the program's standard output is.
enum class StdoutMode {
  captured,    // a pipe read to its end
  closed,      // no descriptor 1 at all
  brokenPipe,  // a pipe whose reading end is already closed
  terminal,    // a pseudo-terminal in raw mode (bytes pass unchanged), read to its end
  file,        // a new regular file, read once the program has ended
};

// How the program is run, beyond its arguments.
struct RunOptions {
  RunOptions(StdoutMode mode = StdoutMode::captured) : stdoutMode(mode) {}  // NOLINT: a mode alone is options

  StdoutMode stdoutMode;
  // The file-size limit of the run (as `ulimit -f` sets it), in bytes.
  std::optional<unsigned long long> fileSizeLimit;
  // NAME=VALUE settings of the environment the program is given.  Nothing
  // else of the caller's reaches it but PATH (set to the system's), the
  // sanitizers' options and, under Wine, what Wine needs: no locale, so that
  // a test means the same whoever runs it.
  std::vector<std::string> environment;
  // The address-space limit of the run (as `ulimit -v` sets it), in bytes.
  std::optional<unsigned long long> addressSpaceLimit;
  // A run that takes longer is ended by SIGALRM (status 142): a program
  // that waits for ever fails its test instead of hanging it.
  unsigned timeoutSeconds = 60;
  // Called with standard output as far as it has come, each time more
  // comes (captured and terminal modes).
  std::function<void(const std::string&)> whileRunning;
  // Run as the unprivileged user nobody (uid and gid 65534) when the tests
  // run as root; as the caller, who is then unprivileged already, else.
  bool unprivileged = false;
  // SIGINT to the program this long after its start (under Wine, the
  // Ctrl+C event Wine makes of it).
  std::optional<std::chrono::microseconds> interruptAfter;
};

// The uid and gid an unprivileged run has when the tests run as root.
inline constexpr unsigned kNobody = 65534;

// Runs program with args in the directory cwd, standard input empty.  A cwd
// too deep for its path to be given is named by an open directory instead:
// "/dev/fd/N".
//
// When VELTO_WINE names a Wine loader, VeltoLA and VeltoLACFG are run as the
// Windows programs VELTO_LA_EXE and VELTO_LACFG_EXE instead: the drive letter
// whose dosdevices link VELTO_WINE_DRIVE names is pointed at the drive of cwd
// (its nearest ancestor holding Velto), and the CR LF that Windows text mode
// writes for each line end of the console is read back as LF.
RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::filesystem::path& cwd, const RunOptions& options = {});

// True when the programs run under Wine.
bool underWine();
