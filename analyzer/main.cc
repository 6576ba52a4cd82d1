// VeltoLA: analyzes one telephone line's log and writes the five reports.
#include <cstdio>
#include <new>

#include "analyzer/analyze_log.h"
#include "common/console.h"
#include "common/env.h"
#include "common/process_start.h"

int main(int argc, char* argv[]) {
  prepareStandardStreams();
  if (!holdMemoryReserve()) return failOutOfMemory();
  try {
    Console console(stdout, stderr);
    DiskEnv env;
    return analyzeLog(argc, argv, console, env);
  } catch (const std::bad_alloc&) {
    return failOutOfMemory();
  }
}
