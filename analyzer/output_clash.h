// What the files a command line names beside the reports may not be.
#pragma once

#include <string>
#include <vector>

#include "analyzer/analyzer_command.h"
#include "analyzer/scan/line_run.h"

class Env;

// The first output of the command (--html, --json, --history, in that
// order) that would overwrite an input of the run (a log, the pattern
// file, as found on the host), a report or an earlier output, as a line for
// the error stream ("x: --json would overwrite the file of --html"); empty
// when there is none.  The inputs are found in any letter case, so their
// names clash so; the reports' names clash as the host compares names.
std::string clashOfOutputs(Env& env, const AnalyzerCommand& command, const std::string& patternFile,
                           const std::vector<LineRun>& lines);
