/*
 * Readies the process for a run; setvbuf comes first because it must precede any output on stdout.
 */
#include <cstdio>

#include "common/process/memory_reserve.h"
#include "common/process/process_setup.h"

bool startProcess() {
  std::setvbuf(stdout, nullptr, _IONBF, 0);  // a Console does the buffering
  prepareStandardStreams();
  removePendingFilesOnInterrupt();
  return holdMemoryReserve();
}
