/*
 * Turns the argument words into either one AnalyzerCommand or one text saying why there is none,
 * and prints the usage and help texts. Parsing goes in a fixed order: options with their words,
 * then the lines, then the day words, and last the checks that compare one option with another.
 * The first problem found ends it, and parsing prints nothing itself: the caller hands the text to
 * failUsage. File and line words stay views into argv, so argv must outlive the command.
 */
#include "analyzer/analyzer_command.h"

#include <algorithm>
#include <cstdint>

#include "common/console/console.h"
#include "common/console/exit_status.h"
#include "common/text/decimal.h"

namespace {

constexpr std::string_view kHtmlOption = "--html";
constexpr std::string_view kJsonOption = "--json";
constexpr std::string_view kAllOption = "--all";
constexpr std::string_view kHistoryOption = "--history";
constexpr std::string_view kSinceOption = "--since";
constexpr std::string_view kUntilOption = "--until";

// Why a word is no line, or empty when it is one.
std::string whyNoLine(std::string_view argument) {
  // The argument becomes part of a file name: it may not leave LogFiles.
  if (argument.find_first_of("/\\") != std::string_view::npos)
    return std::string(argument) + ": a line holds no / or \\";
  const std::int64_t line = parseDecimal(argument);
  // Only the number is checked here; the word itself goes on into the log's name as typed.
  if (line < 0 || line > kHighestLine)
    return std::string(argument) + ": no such line (0 to " + std::to_string(kHighestLine) + ")";
  return {};
}

// Whether a word is a line's number as an operator types one (digits only,
// 0 to kHighestLine): one taken as an option's word was most likely meant
// as the line.
bool looksLikeALine(std::string_view word) {
  // The empty word needs its own test, as find_first_not_of finds nothing in it either. "5"
  // passes; "18" is out of range, and "page.html" or "2024-05" is not all digits.
  return !word.empty() && word.find_first_not_of("0123456789") == std::string_view::npos && whyNoLine(word).empty();
}

// The option's file in command, or nullptr when word is no option with a file.
std::optional<std::string_view>* optionFile(std::string_view word, AnalyzerCommand& command) {
  // The pointer leads into command itself, so the parser can both see whether the option was
  // already given and store its word through it.
  if (word == kHtmlOption) return &command.htmlFile;
  if (word == kJsonOption) return &command.jsonFile;
  if (word == kHistoryOption) return &command.historyFile;
  return nullptr;
}

// The option's day word, or nullptr when word is no option with a day.
std::optional<std::string_view>* optionDay(std::string_view word, std::optional<std::string_view>& since,
                                           std::optional<std::string_view>& until) {
  // Day words go to variables of the parser, not into command, which holds only the days they are
  // resolved to.
  if (word == kSinceOption) return &since;
  if (word == kUntilOption) return &until;
  return nullptr;
}

// The empty command is the sign of failure: analyzeLog tests it before it looks at problem.
ParsedCommand usage(std::string problem) { return {std::nullopt, std::move(problem)}; }

// The day of an end of the period, where its option was given; false, with
// problem set, for a word that names no day.
bool takeDay(std::string_view option, const std::optional<std::string_view>& word, PeriodEnd end, std::time_t now,
             std::optional<Day>& day, std::string& problem) {
  // An option that was not given is no error: day stays empty and that end of the period stays
  // open.
  if (!word) return true;
  std::string why;
  day = dayOfWord(*word, end, now, why);
  if (!day) problem = std::string(option) + " " + std::string(*word) + ": " + why;
  return day.has_value();
}

}  // namespace

// Both loops share next, which starts past the program's name. For "--html out.htm 3 5" the first
// loop stores argv[2] as the page's file and stops at "3"; the second takes "3" and "5" as lines.
// A new option with a word belongs in optionFile or optionDay, and in the table of words further
// down.
ParsedCommand parseAnalyzerCommand(int argc, const char* const argv[], std::time_t now) {
  AnalyzerCommand command;
  std::optional<std::string_view> since;
  std::optional<std::string_view> until;
  int next = 1;
  // Each option (and its file); a single "-" word is still a line ("-5").
  for (; next < argc && std::string_view(argv[next]).starts_with("--"); ++next) {
    const std::string_view word = argv[next];
    if (word == kAllOption) {
      if (command.all) return usage(std::string(word) + ": given twice");
      command.all = true;
      continue;
    }
    // Kept apart from value because the message for a missing word depends on whether a day or a
    // file was expected.
    std::optional<std::string_view>* const day = optionDay(word, since, until);
    std::optional<std::string_view>* const value = day != nullptr ? day : optionFile(word, command);
    if (value == nullptr) return usage(std::string(word) + ": no such option");
    // Must come before the next word is read: argv[argc] is a null pointer, and a string_view
    // cannot be made from one.
    if (next + 1 == argc) return usage(std::string(word) + (day != nullptr ? ": no day named after it" : ": no file named after it"));
    // A second use is refused rather than left to replace the first word unnoticed.
    if (value->has_value()) return usage(std::string(word) + ": given twice");
    *value = argv[++next];
  }
  for (; next < argc; ++next) {
    const std::string_view line = argv[next];
    // Options end at the first line, so "3 --json" is told about the order, while a word that is
    // no option at all is told just that.
    if (line.starts_with("--")) {
      const bool option =
          line == kAllOption || optionFile(line, command) != nullptr || optionDay(line, since, until) != nullptr;
      return usage(std::string(line) + (option ? ": options come before the lines" : ": no such option"));
    }
    // "--all 3" ends here; the opposite order, "3 --all", is caught by the test above.
    if (command.all) return usage(std::string(kAllOption) + ": no line may follow it");
    if (const std::string why = whyNoLine(line); !why.empty()) return usage(why);
    // Words are compared, not numbers: "1 1" is refused, while "1" and "01" would name two
    // different logs.
    if (std::find(command.lines.begin(), command.lines.end(), line) != command.lines.end())
      return usage(std::string(line) + ": given twice");
    command.lines.push_back(line);
  }
  std::string problem;
  // The && stops at the first bad day, so with two bad ones problem speaks of --since.
  const bool days = takeDay(kSinceOption, since, PeriodEnd::since, now, command.period.since, problem) &&
                    takeDay(kUntilOption, until, PeriodEnd::until, now, command.period.until, problem);
  if (command.lines.empty() && !command.all) {
    // The line may have been taken as an option's word.
    if (!days) return usage(problem);
    // The rows refer to the parsed words, and the first row that fits gives the message. For
    // "--html 5" the page's file is "5" and no line is left, so the answer is "--html 5: no line
    // given; 5 was taken as the page's file".
    const struct {
      std::string_view option;
      const std::optional<std::string_view>& word;
      const char* what;
    } words[] = {{kHtmlOption, command.htmlFile, "the page's file"},
                 {kJsonOption, command.jsonFile, "the JSON's file"},
                 {kHistoryOption, command.historyFile, "the history's file"},
                 {kSinceOption, since, "the first day"},
                 {kUntilOption, until, "the last day"}};
    for (const auto& w : words)
      if (w.word && looksLikeALine(*w.word))
        return usage(std::string(w.option) + " " + std::string(*w.word) + ": no line given; " +
                     std::string(*w.word) + " was taken as " + w.what);
    return usage("no line given");
  }
  if (!days) return usage(problem);
  // An option not given compares unequal to "-", so these tests need no has_value first.
  if (command.historyFile == kStandardOutput)
    return usage(std::string(kHistoryOption) + " -: a history is a file of its own: name one");
  if (command.htmlFile == kStandardOutput && command.jsonFile == kStandardOutput)
    return usage(std::string(kJsonOption) + " -: standard output takes one file, and --html has it");
  // Equal days pass, as a period of one day. Reading *since and *until is valid here because
  // takeDay sets a day only from a word that was given.
  if (command.period.since && command.period.until && *command.period.until < *command.period.since)
    return usage(std::string(kSinceOption) + " " + std::string(*since) + ": after --until " + std::string(*until));
  return {command, {}};
}

// Also used by analyzeLog when an output would clash with another file of the run, so problem has
// to read well after "VeltoLA: ". After a failed parse the console has not yet been told to keep
// standard output for data; after a clash it may have been.
int failUsage(Console& console, std::string_view problem) {
  printUsage(console);
  console.error("VeltoLA: " + std::string(problem) + " - VeltoLA --help lists the options\n");
  return kExitUsage;
}

// The 17 in this text is typed in, not made from kHighestLine: change both together.
void printUsage(Console& console) {
  console.write("VeltoLA Usage is:\n");
  console.write("        VeltoLA.Exe x \n");
  console.write("                    ^ Should be the line you want processed.\n\n\n");
  console.write("x can be any number between 0 and 17.\n");
  console.write("17 is reservered for system wide anaylizing!\n\n");
  console.write("Example:\n");
  console.write("VeltoLA 1\n");
  console.write("This would analyze Line 1's log file.\n\n");
  console.write("     However if you would like to scan all of your lines at once\n");
  console.write("to have one massive report,  go to your \\Velto\\LogFiles directory and type:\n\n");
  console.write("Copy LineA.Log + LineB.Log + LineC.Log + LineD.log /A Line17.Log\n\n");
  console.write("Where A,B,C are the Lines NUMBERS to anaylize.\n");
}

// Handed to answeredRequest as the function that prints the help. The range of --all follows
// kHighestLogOfAll, but the exit statuses are typed in and must be kept in step with the constants
// the run returns.
void printHelp(Console& console) {
  printUsage(console);
  console.write("\n"
                "Usage: VeltoLA [--since DAY] [--until DAY] [--html FILE] [--json FILE] [--history FILE]\n"
                "               LINE [LINE...] | --all\n"
                "  --since DAY  report only the lines of DAY and after (DAY: YYYY-MM-DD,\n"
                "               YYYY-MM, today or yesterday)\n"
                "  --until DAY  report only the lines of DAY and before; a line without a\n"
                "               date of its own has the day of the last dated line before it\n"
                "  --html FILE  also write the reports and their charts as a web page\n"
                "  --json FILE  also write the counters and file names as JSON\n"
                "  --history FILE  also keep the run in a history, drawn on the page\n"
                "  --all        every line from 0 to " + std::to_string(kHighestLogOfAll) + " whose log is there\n"
                "Exit status: 0 complete, 255 wrong command line, 1 out of memory,\n"
                "  100 VeltoLA.Cfg, 101 the log, 102 to 105 and 107 the reports,\n"
                "  108 the --html file, 109 the --json file, 110 the --history file.\n");
}
