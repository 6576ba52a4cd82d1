/*
 * Collects the outputs the command names in a fixed order and compares each with the logs, the
 * pattern file, the report names and the outputs before it; the first match ends the search with
 * its message.
 */
#include "analyzer/output_clash.h"

#include <string_view>

#include "analyzer/reports/reports.h"
#include "common/file/env.h"
#include "common/file/pattern_file.h"

namespace {

struct Output {
  std::string_view option;
  std::string_view file;
};

}  // namespace

std::string clashOfOutputs(Env& env, const AnalyzerCommand& command, const std::string& patternFile,
                           const std::vector<LineRun>& lines) {
  std::vector<Output> outputs;
  if (command.htmlFile) outputs.push_back({"--html", *command.htmlFile});
  if (command.jsonFile) outputs.push_back({"--json", *command.jsonFile});
  if (command.historyFile) outputs.push_back({"--history", *command.historyFile});
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    if (outputs[i].file == kStandardOutput) continue;  // no file of the drive
    const std::string file(outputs[i].file);
    const auto clash = [&](std::string_view what) {
      return std::string(outputs[i].file) + ": " + std::string(outputs[i].option) + " would overwrite " +
             std::string(what);
    };
    // The last argument of sameFile is true for inputs, which match in any letter case, and false
    // for reports and outputs.
    for (const LineRun& line : lines)
      if (env.sameFile(file, line.hostPath, true)) return clash("the log " + line.logPath);
    if (env.sameFile(file, patternFile, true)) return clash(std::string("the pattern file ") + kPatternFileName);
    for (std::string_view report : kReportNames)
      if (env.sameFile(file, std::string(report), false)) return clash("the report " + std::string(report));
    // Looking only backwards tests each pair once and blames the later option: with --html x
    // --json x the message names --json.
    for (std::size_t j = 0; j < i; ++j)
      if (env.sameFile(file, std::string(outputs[j].file), false))
        return clash("the file of " + std::string(outputs[j].option));
  }
  return {};
}
