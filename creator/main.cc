// VeltoLACFG: writes the analyzer's pattern file from a language file.
#include "common/console/process_start.h"
#include "creator/create_pattern_file.h"

int main(int argc, char* argv[]) { return runOnHost(argc, argv, createPatternFile); }
