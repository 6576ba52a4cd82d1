#include "analyzer/analyzer_command.h"

#include <algorithm>
#include <cstdint>

#include "common/text/decimal.h"

namespace {

constexpr std::int64_t kHighestLine = 17;
constexpr std::string_view kHtmlOption = "--html";
constexpr std::string_view kJsonOption = "--json";
constexpr std::string_view kAllOption = "--all";
constexpr std::string_view kHistoryOption = "--history";

bool acceptableLine(std::string_view argument) {
  // The argument becomes part of a file name: it may not leave LogFiles.
  if (argument.find_first_of("/\\") != std::string_view::npos) return false;
  const std::int64_t line = parseDecimal(argument);
  return line >= 0 && line <= kHighestLine;
}

// The option's file in command, or nullptr when word is no option with a file.
std::optional<std::string_view>* optionFile(std::string_view word, AnalyzerCommand& command) {
  if (word == kHtmlOption) return &command.htmlFile;
  if (word == kJsonOption) return &command.jsonFile;
  if (word == kHistoryOption) return &command.historyFile;
  return nullptr;
}

ParsedCommand usage(std::string problem = {}) { return {std::nullopt, std::move(problem)}; }

}  // namespace

ParsedCommand parseAnalyzerCommand(int argc, const char* const argv[]) {
  AnalyzerCommand command;
  int next = 1;
  // Each option (and its file); a single "-" word is still a line ("-5").
  for (; next < argc && std::string_view(argv[next]).starts_with("--"); ++next) {
    const std::string_view word = argv[next];
    if (word == kAllOption) {
      if (command.all) return usage(std::string(word) + ": given twice");
      command.all = true;
      continue;
    }
    std::optional<std::string_view>* file = optionFile(word, command);
    if (file == nullptr) return usage(std::string(word) + ": no such option");
    if (next + 1 == argc) return usage(std::string(word) + ": no file named after it");
    if (file->has_value()) return usage(std::string(word) + ": given twice");
    *file = argv[++next];
  }
  for (; next < argc; ++next) {
    const std::string_view line = argv[next];
    if (line.starts_with("--")) {
      const bool option = line == kAllOption || optionFile(line, command) != nullptr;
      return usage(std::string(line) + (option ? ": options come before the lines" : ": no such option"));
    }
    if (!acceptableLine(line) || std::find(command.lines.begin(), command.lines.end(), line) != command.lines.end())
      return usage();
    command.lines.push_back(line);
  }
  // Lines, or --all: one of the two.
  if (command.lines.empty() == !command.all) return usage();
  return {command, {}};
}
