/*
 * Runs a program's main routine against in-memory files, reads its reports back for the fuzz
 * targets and provides checks on the text found. An analyzer target first places its input in the
 * file tree, then runs the program, then takes the written files apart into rows and numbers.
 * Reports are handed out as views, so the file tree must outlive them unchanged. A report of the
 * wrong shape aborts through FUZZ_CHECK.
 */
#include "fuzz_support.h"

#include <vector>

#include "common/console/console.h"
#include "common/file/memory_env.h"
#include "tests/sample_patterns.h"

ProgramRun runMain(int (*main)(int, const char* const[], Console&, Env&), const char* const argv[], Env& env) {
  // argv must end in a null pointer, which is not counted: {"VeltoLA", "1", nullptr} gives 2.
  int argc = 0;
  while (argv[argc] != nullptr) ++argc;
  ProgramRun run{0, {}, {}};
  {
    // The console writes into run's strings, so its block ends before run is returned.
    Console console(run.shown, run.errors);
    run.status = main(argc, argv, console, env);
  }
  return run;
}

std::string_view written(const MemoryEnv& env, const std::string& path) {
  const std::optional<std::string_view> bytes = env.contents(path);
  FUZZ_CHECK(bytes.has_value());
  return *bytes;
}

const std::string& samplePatternFile() {
  // Built once and kept, so views into it stay valid from one input to the next.
  static const std::string file = sample::patternFile();
  return file;
}

std::vector<std::string_view> rows(std::string_view report) {
  std::vector<std::string_view> lines;
  lines.reserve(64);
  std::size_t start = 0;
  for (std::size_t end = report.find("\r\n"); end != std::string_view::npos; end = report.find("\r\n", start)) {
    lines.push_back(report.substr(start, end - start));
    start = end + 2;
  }
  // Bytes after the last CR LF fail here; an empty report passes with no rows.
  FUZZ_CHECK(start == report.size());
  return lines;
}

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

std::int64_t valueOf(std::string_view row) {
  const std::size_t equals = row.find('=');
  FUZZ_CHECK(equals != std::string_view::npos);
  return numberIn(row.substr(equals + 1));
}

bool validUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The range the second byte must lie in: narrower after E0 (no
    // overlong form), ED (no surrogate), F0 (no overlong form) and F4 (no
    // code point past U+10FFFF).
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    std::size_t length = 0;
    if (lead < 0x80) {
      length = 1;
    } else if (lead >= 0xC2 && lead < 0xE0) {
      length = 2;
    } else if (lead >= 0xE0 && lead < 0xF0) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead < 0xF5) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    }
    // A length of 0 means the lead byte was 80 to C1 or F5 and above. E0 80 80 passes here but
    // fails below, since 80 is under the raised low of A0.
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto byte = static_cast<unsigned char>(text[i + k]);
      if (k == 1 ? byte < low || byte > high : (byte & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

std::string_view installAnalyzerInput(MemoryEnv& env, std::string_view input) {
  // Splits at the first separator; a later one stays in the log.
  const std::size_t split = input.find(kLogSeparator);
  const std::string_view patterns =
      split == std::string_view::npos ? std::string_view(samplePatternFile()) : input.substr(0, split);
  const std::string_view log = split == std::string_view::npos ? input : input.substr(split + kLogSeparator.size());
  env.addFile("/drive/work/VeltoLA.Cfg", patterns);
  env.addFile("/drive/Velto/LogFiles/Line1.Log", log);
  return log;
}

std::size_t occurrences(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  // Stepping by one counts overlaps: "aaa" holds "aa" twice.
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++count;
  return count;
}
