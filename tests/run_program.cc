#include "run_program.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <thread>

namespace {

// Reads the descriptors given (-1: none) to their ends, and closes them.
void drain(int outFd, int errFd, RunResult& result, const std::function<void(const std::string&)>& whileRunning = {}) {
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  char chunk[65536];
  int open = (outFd >= 0) + (errFd >= 0);
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t got = read(fds[i].fd, chunk, sizeof chunk);
      if (got > 0) {
        sinks[i]->append(chunk, static_cast<std::size_t>(got));
        if (i == 0 && whileRunning) whileRunning(result.out);
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

const char* environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

std::string windowsProgram(const std::string& program) {
  if (program == VELTO_LA_PATH) return environment("VELTO_LA_EXE");
  if (program == VELTO_LACFG_PATH) return environment("VELTO_LACFG_EXE");
  return "";
}

void pointDriveAt(const std::filesystem::path& cwd) {
  std::filesystem::path drive = cwd;
  while (!std::filesystem::exists(drive / "Velto") && drive.has_relative_path()) drive = drive.parent_path();
  if (!drive.has_relative_path()) drive = cwd;
  const std::filesystem::path link = environment("VELTO_WINE_DRIVE");
  std::filesystem::remove(link);
  std::filesystem::create_directory_symlink(drive, link);
}

std::string withLineFeeds(const std::string& text) {
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) plain += text[i];
  return plain;
}

}  // namespace

bool underWine() { return environment("VELTO_WINE") != nullptr; }

namespace {

// The pair of descriptors the program's standard output is taken from:
// a pipe, or a pseudo-terminal's main side and its terminal in raw mode.
void openStdout(StdoutMode mode, int (&ends)[2]) {
  if (mode == StdoutMode::file) {
    std::string name = (std::filesystem::temp_directory_path() / "velto-stdout-XXXXXX").string();
    const int file = mkstemp(name.data());
    if (file < 0) std::abort();
    ends[0] = open(name.c_str(), O_RDONLY);
    ends[1] = file;
    unlink(name.c_str());
    return;
  }
  if (mode != StdoutMode::terminal) {
    if (pipe(ends) != 0) std::abort();
    return;
  }
  const int main = posix_openpt(O_RDWR | O_NOCTTY);
  if (main < 0 || grantpt(main) != 0 || unlockpt(main) != 0) std::abort();
  const int terminal = open(ptsname(main), O_RDWR | O_NOCTTY);
  termios raw{};
  if (terminal < 0 || tcgetattr(terminal, &raw) != 0) std::abort();
  cfmakeraw(&raw);
  if (tcsetattr(terminal, TCSANOW, &raw) != 0) std::abort();
  ends[0] = main;
  ends[1] = terminal;
}

RunResult runOnce(const std::string& program, const std::vector<std::string>& args, const std::filesystem::path& cwd,
                  const RunOptions& options) {
  const StdoutMode mode = options.stdoutMode;
  // Everything the child needs is made before the fork: it allocates nothing.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  // The test's settings come first: the first of a name is the one a
  // program sees.
  std::vector<std::string> settings = options.environment;
  settings.emplace_back("PATH=/usr/local/bin:/usr/bin:/bin");
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "HOME", "WINEPREFIX", "WINEDEBUG", "WINESERVER"}) {
    const char* value = environment(name);
    const bool wine = std::string_view(name).starts_with("WINE") || name == std::string_view("HOME");
    if (value != nullptr && (!wine || underWine())) settings.push_back(std::string(name) + "=" + value);
  }
  std::vector<char*> envp;
  for (std::string& setting : settings) envp.push_back(setting.data());
  envp.push_back(nullptr);
  const rlim_t limit = options.fileSizeLimit.value_or(RLIM_INFINITY);
  const rlimit fileSize{limit, limit};
  const rlim_t space = options.addressSpaceLimit.value_or(RLIM_INFINITY);
  const rlimit addressSpace{space, space};

  int outPipe[2];
  int errPipe[2];
  openStdout(mode, outPipe);
  if (pipe(errPipe) != 0) std::abort();
  if (mode == StdoutMode::brokenPipe) {
    close(outPipe[0]);
    outPipe[0] = -1;
  }
  const pid_t child = fork();
  if (child == 0) {
    std::signal(SIGPIPE, SIG_DFL);
    const int devNull = open("/dev/null", O_RDONLY);
    dup2(devNull, 0);
    if (mode == StdoutMode::closed)
      close(1);
    else
      dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    if (options.fileSizeLimit && setrlimit(RLIMIT_FSIZE, &fileSize) != 0) _exit(125);
    if (options.addressSpaceLimit && setrlimit(RLIMIT_AS, &addressSpace) != 0) _exit(125);
    alarm(options.timeoutSeconds);
    if (options.unprivileged && geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0))
      _exit(124);
    for (int fd = 3; fd < 256; ++fd) close(fd);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  // An interrupt, as the operator's Ctrl+C, after the time asked.
  std::thread interrupter;
  if (options.interruptAfter)
    interrupter = std::thread([child, after = *options.interruptAfter] {
      std::this_thread::sleep_for(after);
      kill(child, SIGINT);
    });

  close(outPipe[1]);
  close(errPipe[1]);
  RunResult result;
  const bool readsStdout = mode == StdoutMode::captured || mode == StdoutMode::terminal;
  drain(readsStdout ? outPipe[0] : -1, errPipe[0], result, options.whileRunning);
  int status = 0;
  rusage usage{};
  if (interrupter.joinable()) interrupter.join();  // before the child is reaped: its id stays its own
  wait4(child, &status, 0, &usage);
  result.peakKiB = usage.ru_maxrss;
  if (mode == StdoutMode::file) drain(outPipe[0], -1, result);  // the file as the program left it
  if (!readsStdout && mode != StdoutMode::file && outPipe[0] >= 0) close(outPipe[0]);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace

RunResult runProgram(const std::string& givenProgram, const std::vector<std::string>& givenArgs,
                     const std::filesystem::path& cwd, const RunOptions& options) {
  if (!underWine() || windowsProgram(givenProgram).empty()) return runOnce(givenProgram, givenArgs, cwd, options);
  std::vector<std::string> args = givenArgs;
  args.insert(args.begin(), windowsProgram(givenProgram));
  pointDriveAt(cwd);
  RunResult result = runOnce(environment("VELTO_WINE"), args, cwd, options);
  // A launch that Wine's server did not take (seen once in a CI run, when the
  // server could stop between tests) ends with status 1 and nothing on
  // either stream, which neither program ever does: their statuses are 0,
  // 255 and 100 to 107, and each says why.  The test scripts keep one server
  // for the whole run; should it happen still, the launch is made again, at
  // most twice, and the note says so.
  for (int again = 0; again < 2 && result.status == 1 && result.out.empty() && result.err.empty(); ++again) {
    std::fprintf(stderr, "note: Wine ended a launch with status 1 and no output; launching it again\n");
    result = runOnce(environment("VELTO_WINE"), args, cwd, options);
  }
  result.out = withLineFeeds(result.out);
  result.err = withLineFeeds(result.err);
  return result;
}
