// VeltoLA: analyzes one telephone line's log and writes the five reports.
#include "analyzer/analyze_log.h"
#include "common/console/process_start.h"

int main(int argc, char* argv[]) { return runOnHost(argc, argv, analyzeLog); }
