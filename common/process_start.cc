#include "common/process_start.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "common/console.h"
#include "common/env.h"
#include "common/exit_status.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// The memory held back, until an allocation fails: the one state that a new
// handler can reach.
void* gReserve = nullptr;
constexpr std::size_t kReserve = 64 * 1024;

}  // namespace

void throwOutOfMemory() {
  std::free(gReserve);
  gReserve = nullptr;
  std::set_new_handler(nullptr);  // a later failure throws at once
  throw std::bad_alloc();
}

namespace {

void prepareStandardStreams() {
  std::setvbuf(stdout, nullptr, _IONBF, 0);  // a Console does the buffering
#if !defined(_WIN32)
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1) {
      const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
      if (opened != -1 && opened != fd) {
        dup2(opened, fd);
        close(opened);
      }
    }
  }
  // A closed pipe and a file-size limit both make the write that meets them
  // fail, as a full disk does, instead of ending the program.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
#endif
}

bool holdMemoryReserve() {
  gReserve = std::malloc(kReserve);
  if (gReserve == nullptr) return false;
  std::set_new_handler(throwOutOfMemory);
  return true;
}

int failOutOfMemory() {
  std::fputs("***ERROR: Out of memory!***\n", stderr);
  return kExitOutOfMemory;
}

}  // namespace

int runOnHost(int argc, char* argv[], MainRoutine routine) {
  prepareStandardStreams();
  if (!holdMemoryReserve()) return failOutOfMemory();
  try {
    Console console(stdout, stderr);
    DiskEnv env;
    return routine(argc, argv, console, env);
  } catch (const std::bad_alloc&) {
    return failOutOfMemory();
  }
}

