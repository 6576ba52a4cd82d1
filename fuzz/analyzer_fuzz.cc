// A whole analyzer run on a pattern file and a log taken from the input
// (split at "\xFFLOG\xFF"; without it the input is the log and the pattern
// file is the sample's), then checks what must hold for every input.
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

std::size_t occurrences(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The CR LF-ended rows of a report, as views into it.
std::vector<std::string_view> rows(std::string_view report) {
  std::vector<std::string_view> lines;
  lines.reserve(64);
  std::size_t start = 0;
  for (std::size_t end = report.find("\r\n"); end != std::string_view::npos; end = report.find("\r\n", start)) {
    lines.push_back(report.substr(start, end - start));
    start = end + 2;
  }
  FUZZ_CHECK(start == report.size());
  return lines;
}

// The decimal number in text, which may start with blanks and a minus sign
// and ends at the first byte that is not a digit.
std::int64_t numberIn(std::string_view text) {
  std::size_t at = text.find_first_not_of(' ');
  FUZZ_CHECK(at != std::string_view::npos);
  const bool negative = text[at] == '-';
  if (negative) ++at;
  FUZZ_CHECK(at < text.size() && text[at] >= '0' && text[at] <= '9');
  std::int64_t value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) value = value * 10 + (text[at] - '0');
  return negative ? -value : value;
}

// The number after the "=" of a value row.
std::int64_t valueOf(std::string_view row) {
  const std::size_t equals = row.find('=');
  FUZZ_CHECK(equals != std::string_view::npos);
  return numberIn(row.substr(equals + 1));
}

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

// Whether text is valid UTF-8 (no stray, overlong or cut sequence).
bool validUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    if (lead < 0x80)
      length = 1;
    else if (lead >= 0xC2 && lead < 0xE0)
      length = 2;
    else if (lead >= 0xE0 && lead < 0xF0)
      length = 3;
    else if (lead >= 0xF0 && lead < 0xF5)
      length = 4;
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

// The web page and the JSON hold whatever the log held only as text: valid
// UTF-8, no control byte but line feeds, no markup of the log's.
void checkWebFiles(const MemoryEnv& env) {
  const std::string_view page = written(env, "page.html");
  const std::string_view json = written(env, "data.json");
  FUZZ_CHECK(validUtf8(page) && validUtf8(json));
  for (const std::string_view file : {page, json})
    for (const char c : file) FUZZ_CHECK(c == '\n' || static_cast<unsigned char>(c) >= 0x20);
  FUZZ_CHECK(occurrences(page, "<pre>") == 5 && occurrences(page, "</pre>") == 5);
  FUZZ_CHECK(occurrences(page, "<script") == 0 && occurrences(page, "<svg") == 4);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find(kLogSeparator);
  const std::string_view patterns =
      split == std::string_view::npos ? std::string_view(samplePatternFile()) : input.substr(0, split);
  const std::string_view log = split == std::string_view::npos ? input : input.substr(split + kLogSeparator.size());
  MemoryEnv env("/drive/work");
  env.addFile("VeltoLA.Cfg", patterns);
  env.addFile("/drive/Velto/LogFiles/Line1.Log", log);

  const char* const argv[] = {"VeltoLA", "--html", "page.html", "--json", "data.json", "1", nullptr};
  const ProgramRun run = runMain(analyzeLog, argv, env);
  FUZZ_CHECK(run.status == 0 && run.errors.empty());
  checkConnects(env, run.shown);
  checkFileList(env, run.shown);
  checkWebFiles(env);
  if (log.find('-') == std::string_view::npos && !canWrapSeconds(log)) {
    checkSeconds(env, "BBS.Txt");
    checkSeconds(env, "Mail.Txt");
  }
  return 0;
}
