// A whole analyzer run, as an operator runs it without options, on a
// pattern file and a log taken from the input (split at "\xFFLOG\xFF";
// without it the input is the log and the pattern file is the sample's),
// then checks what must hold of the reports for every input.  The web page
// and the JSON have a target of their own (web_fuzz.cc).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "analyzer/analyze_log.h"
#include "common/file/memory_env.h"
#include "fuzz_support.h"

namespace {

void checkConnects(const MemoryEnv& env, std::string_view shown) {
  const std::vector<std::string_view> lines = rows(written(env, "Connects.Txt"));
  FUZZ_CHECK(lines.size() == 3 + 32 + 1);
  std::int64_t connects = valueOf(lines[3 + 26]);  // Total FAX Sessions
  for (std::size_t row = 0; row < 21; ++row) connects += valueOf(lines[3 + row]);
  FUZZ_CHECK(connects == static_cast<std::int64_t>(occurrences(shown, "Connect Found")));
}

// A listed name, without the row's bars and the padding around it.
std::string_view listedName(std::string_view row) {
  std::string_view name = row.substr(1, row.size() - 2);
  const std::size_t first = name.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  name.remove_prefix(first);
  return name.substr(0, name.find_last_not_of(' ') + 1);
}

// The transfers shown are counted by the marks' inner text, which starts
// with a rarer byte than a blank (each candidate costs the fuzzer a memcmp
// hook); the names in the File report are lower-cased, so none holds it.
void checkFileList(const MemoryEnv& env, std::string_view shown) {
  const std::vector<std::string_view> lines = rows(written(env, "File.Txt"));
  static const std::string kMailHeading = "\xB3  Mail File Transfers:" + std::string(52, ' ') + "\xB3";
  static const std::string kBbsHeading = "\xB3  BBS File Transfers:" + std::string(53, ' ') + "\xB3";
  std::size_t mailHeading = 0;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == kMailHeading) mailHeading = i;
  const std::size_t bbsHeading = 10;
  const std::size_t bottom = lines.size() - 3;  // two empty lines follow the box
  FUZZ_CHECK(lines[bbsHeading] == kBbsHeading);
  FUZZ_CHECK(mailHeading > bbsHeading && lines[bottom][0] == '\xC0');
  const std::size_t bbs = mailHeading - (bbsHeading + 2);
  const std::size_t mail = bottom - 1 - (mailHeading + 2);
  FUZZ_CHECK(bbs == std::min<std::size_t>(occurrences(shown, "=>BBS<="), 5000));
  FUZZ_CHECK(mail == std::min<std::size_t>(occurrences(shown, "=>Mail<="), 5000));
  for (std::size_t i = bbsHeading + 2; i < bottom - 1; ++i)
    if (i < mailHeading || i >= mailHeading + 2) FUZZ_CHECK(listedName(lines[i]).size() <= 39);
}

// Whether the seconds of the FIN lines could add up past the 32-bit range
// (which wraps and may then show a negative remainder): not when no number in
// the log has more than four digits and the log has too few lines for 2^31.
bool canWrapSeconds(std::string_view log) {
  std::size_t run = 0;
  for (char c : log) {
    run = c >= '0' && c <= '9' ? run + 1 : 0;
    if (run > 4) return true;
  }
  return log.size() >= 1000000;
}

void checkSeconds(const MemoryEnv& env, const char* file) {
  const std::vector<std::string_view> lines = rows(written(env, file));
  const std::string_view timeRow = lines[7 + 3 + 3];
  const std::size_t mins = timeRow.find(" Mins.  ");
  FUZZ_CHECK(mins != std::string_view::npos);
  const std::int64_t seconds = numberIn(timeRow.substr(mins + 8));
  FUZZ_CHECK(seconds >= 0 && seconds < 60);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  MemoryEnv env("/drive/work");
  const std::string_view log = installAnalyzerInput(env, input);

  const char* const argv[] = {"VeltoLA", "1", nullptr};
  const ProgramRun run = runMain(analyzeLog, argv, env);
  FUZZ_CHECK(run.status == 0 && run.errors.empty());
  checkConnects(env, run.shown);
  checkFileList(env, run.shown);
  if (log.find('-') == std::string_view::npos && !canWrapSeconds(log)) {
    checkSeconds(env, "BBS.Txt");
    checkSeconds(env, "Mail.Txt");
  }
  return 0;
}
