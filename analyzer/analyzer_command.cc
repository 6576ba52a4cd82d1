#include "analyzer/analyzer_command.h"

#include <cstdint>

#include "common/decimal.h"

namespace {

constexpr std::int64_t kHighestLine = 17;
constexpr std::string_view kHtmlOption = "--html";
constexpr std::string_view kJsonOption = "--json";

bool acceptableLine(std::string_view argument) {
  // The argument becomes part of a file name: it may not leave LogFiles.
  if (argument.find_first_of("/\\") != std::string_view::npos) return false;
  const std::int64_t line = parseDecimal(argument);
  return line >= 0 && line <= kHighestLine;
}

// The option's file in command, or nullptr when word is no option.
std::optional<std::string_view>* optionFile(std::string_view word, AnalyzerCommand& command) {
  if (word == kHtmlOption) return &command.htmlFile;
  if (word == kJsonOption) return &command.jsonFile;
  return nullptr;
}

}  // namespace

std::optional<AnalyzerCommand> parseAnalyzerCommand(int argc, const char* const argv[]) {
  AnalyzerCommand command;
  int next = 1;
  // Each option and its file, up to the last word.
  for (; next + 1 < argc; next += 2) {
    std::optional<std::string_view>* file = optionFile(argv[next], command);
    if (file == nullptr || file->has_value()) return std::nullopt;
    *file = argv[next + 1];
  }
  if (next != argc - 1) return std::nullopt;
  // An option without its file is no line number.
  if (optionFile(argv[next], command) != nullptr || !acceptableLine(argv[next])) return std::nullopt;
  command.line = argv[next];
  return command;
}
