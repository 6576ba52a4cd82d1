/*
 * Sets up the process, then runs the routine; a failed setup and std::bad_alloc both end in the
 * same message and status.
 */
#include "common/console/process_start.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

#include "common/console/console.h"
#include "common/file/env.h"
#include "common/console/exit_status.h"
#include "common/process/process_setup.h"

namespace {

int failOutOfMemory() {
  std::fputs("***ERROR: Out of memory!***\n", stderr);
  return kExitOutOfMemory;
}

}  // namespace

int runOnHost(int argc, char* argv[], MainRoutine routine) {
  if (!startProcess()) return failOutOfMemory();
  try {
    // Declared inside the try, so unwinding destroys it, flushing pending output, before the
    // handler writes its message.
    Console console(stdout, stderr);
    const std::unique_ptr<Env> env = makeDiskEnv();
    return routine(argc, argv, console, *env);
  } catch (const std::bad_alloc&) {
    return failOutOfMemory();
  }
}

