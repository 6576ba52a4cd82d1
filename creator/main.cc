// VeltoLACFG: writes the analyzer's pattern file from a language file.
#include <cstdio>
#include <new>

#include "common/console.h"
#include "common/env.h"
#include "common/process_start.h"
#include "creator/create_pattern_file.h"

int main(int argc, char* argv[]) {
  prepareStandardStreams();
  if (!holdMemoryReserve()) return failOutOfMemory();
  try {
    Console console(stdout, stderr);
    DiskEnv env;
    return createPatternFile(argc, argv, console, env);
  } catch (const std::bad_alloc&) {
    return failOutOfMemory();
  }
}
