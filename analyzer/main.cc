// VeltoLA: analyzes one telephone line's log and writes the five reports.
#include <cstdio>

#include "analyzer/analyze_log.h"
#include "common/console.h"
#include "common/env.h"
#include "common/process_start.h"

int main(int argc, char* argv[]) {
  prepareStandardStreams();
  Console console(stdout, stderr);
  DiskEnv env;
  return analyzeLog(argc, argv, console, env);
}
