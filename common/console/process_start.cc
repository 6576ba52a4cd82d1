#include "common/console/process_start.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

#include "common/console/console.h"
#include "common/file/env.h"
#include "common/console/exit_status.h"
#include "common/file/memory_reserve.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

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
    const std::unique_ptr<Env> env = makeDiskEnv();
    return routine(argc, argv, console, *env);
  } catch (const std::bad_alloc&) {
    return failOutOfMemory();
  }
}

