/*
 * Builds a drive directory on disk, runs the two programs in it and turns their output and stored
 * reports into texts a test can compare. The constructor lays out the directories and a pattern
 * file; logs and other files are added before analyze or create is called. Reports are handled as
 * code page 437 bytes, so expected texts written in UTF-8 pass through cp437 first.
 */
#include "installation.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <utility>

namespace {

const std::pair<std::string_view, char> kBoxCharacters[] = {
    {"░", '\xB0'}, {"│", '\xB3'}, {"╡", '\xB5'}, {"┐", '\xBF'}, {"┴", '\xC1'},
    {"┬", '\xC2'}, {"─", '\xC4'}, {"╞", '\xC6'}, {"└", '\xC0'}, {"═", '\xCD'},
    {"╧", '\xCF'}, {"┘", '\xD9'}, {"┌", '\xDA'}, {"■", '\xFE'},
    {"Ä", '\x8E'},  // a name with a byte above 0x7F
};

// from must not be empty: an empty text is found at every position, and the loop would not end.
std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
  // The search resumes behind the text just put in, so a replacement that contains from is not
  // replaced again.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

}  // namespace

std::string cp437(std::string_view utf8) {
  std::string text(utf8);
  // A byte written for one row cannot begin a match for a later one, as none is 0xE2 or 0xC3, the
  // lead bytes of the table's UTF-8 characters. Characters not in the table keep their UTF-8
  // bytes.
  for (const auto& [character, byte] : kBoxCharacters) text = replaceAll(text, character, std::string(1, byte));
  return text;
}

const std::vector<std::string> kTestPatterns = {
    "CONNECT",
    "New caller",
    "BBS session started",
    "Lost carrier",
    "Mailer exception",
    "VeltoBASE online",
    "VeltoBASE offline",
    "Protected mail session",
    "Public mail session",
    "Unlisted mail session",
    "File request",
    "RING",
    "***EMSI Mailer Session",
    "Calling ",
};

std::string patternFile(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string logLine(std::string_view message) {
  std::string line("22-12-26 04:48:32 ");
  line.append(message);
  return line;
}

Installation::Installation() {
  std::filesystem::create_directories(drive() / "Velto" / "LogFiles");
  std::filesystem::create_directories(work());
  writeWork("VeltoLA.Cfg", patternFile(kTestPatterns));
}

void Installation::writeLog(std::string_view name, std::string_view bytes) const {
  dir_.write(drive() / "Velto" / "LogFiles" / name, bytes);
}

void Installation::writeWork(std::string_view name, std::string_view bytes) const { dir_.write(work() / name, bytes); }

std::set<std::string> Installation::workEntries() const {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(work())) names.insert(entry.path().filename());
  return names;
}

// Reaches only what exists at the time of the call, so files written later keep their writer as
// owner.
void Installation::giveToNobody() const {
  if (geteuid() != 0) return;
  // The walk below does not visit the top directory itself, which keeps its owner; the execute
  // bits let other users pass through it.
  std::filesystem::permissions(dir_.path(), std::filesystem::perms::owner_all | std::filesystem::perms::group_exec |
                                                std::filesystem::perms::others_exec);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_.path()))
    if (lchown(entry.path().c_str(), kNobody, kNobody) != 0) ADD_FAILURE() << "cannot give " << entry.path();
}

RunResult Installation::analyze(const std::vector<std::string>& args, const RunOptions& options) const {
  return runProgram(VELTO_LA_PATH, args, work(), options);
}

RunResult Installation::create(const std::vector<std::string>& args, const RunOptions& options) const {
  return runProgram(VELTO_LACFG_PATH, args, work(), options);
}

std::string scanPrelude(std::string_view arg) {
  return cp437("VeltoLA-THE Log Analyzer for VeltoBASE\n"
               "Initializing the counters\n"
               "■ Attaching stream and opening VeltoLA.Cfg for parse.\n"
               "■ Attaching stream and opening: \\Velto\\LogFiles\\Line") +
         std::string(arg) + ".Log for scan.\n" + cp437("■ Culminating Statistics for OutPut \n");
}

// The plural s takes the place of one padding blank, so the columns after the label do not shift.
std::string asShown(std::string stored) {
  stored = replaceAll(stored, "\r\n", "\n");
  stored = replaceAll(stored, "    Mailer Excemption            =  ", "    Mailer Excemptions           =  ");
  return replaceAll(stored, "    NNTP Excemption        ", "    NNTP Excemptions       ");
}

std::string reportsAsShown(const Installation& installation) {
  std::string shown;
  for (const char* name : {"Connects.Txt", "BBS.Txt", "Mail.Txt", "File.Txt", "Excemption.Txt"}) {
    if (!std::filesystem::exists(installation.work() / name)) return "";
    shown += asShown(installation.readWork(name));
  }
  return shown;
}

// Without a 0xDA byte the whole output counts as before the reports and reportsPart is empty, so
// the two parts always add up to out.
std::string beforeReports(const std::string& out) { return out.substr(0, out.find('\xDA')); }

std::string reportsPart(const std::string& out) {
  const std::size_t at = out.find('\xDA');
  return at == std::string::npos ? "" : out.substr(at);
}

std::string reportValue(const std::string& report, std::string_view labelUtf8) {
  const std::string label = cp437(labelUtf8);
  const std::size_t at = report.find(label);
  if (at == std::string::npos) return "<no row>";
  // For the label "Total =" and the row "Total =  42 │", rest is "  42 │" and the result "42".
  std::string rest = report.substr(at + label.size(), report.find('\n', at) - at - label.size());
  const std::size_t first = rest.find_first_not_of(' ');
  const std::size_t last = rest.find_first_of(" \xB3", first);
  return first == std::string::npos ? "" : rest.substr(first, last - first);
}

std::string goldenReport(const std::string& set, const std::string& name) {
  std::ifstream in(std::filesystem::path(VELTO_GOLDEN_DIR) / set / (name + ".utf8"), std::ios::binary);
  const std::string utf8{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::string stored;
  for (char c : cp437(utf8)) {
    if (c == '\n') stored += '\r';
    stored += c;
  }
  return stored;
}

// With no line feed, npos + 1 wraps to 0: the first line is empty and secondLine returns the whole
// text.
std::string firstLine(const std::string& err) { return err.substr(0, err.find('\n') + 1); }
std::string secondLine(const std::string& err) { return err.substr(firstLine(err).size()); }
