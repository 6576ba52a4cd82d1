// The screened scan against classifying every line one by one, on a pattern
// file and a log taken from the input (split at "\xFFLOG\xFF"; without it the
// input is the log and the pattern file is the sample's): both must show the
// same rows, consume the same FIN lines and end with the same counters and
// name tables.  Both read the log in small blocks, so that lines cross
// blocks often.
#include <cstdint>
#include <string>
#include <string_view>

#include "analyzer/scan/log_counters.h"
#include "analyzer/scan/pattern_table.h"
#include "analyzer/scan/scan_log.h"
#include "common/console/console.h"
#include "common/file/line_reader.h"
#include "common/file/memory_env.h"
#include "fuzz_support.h"

namespace {

// What a scan leaves behind.
struct ScanResult {
  bool complete;
  std::string shown;
  LogCounters counters;
  TransferTables tables;
};

void scan(const PatternTable& patterns, std::string_view log, ScanMode mode, ScanResult& result) {
  // A small read block, so that lines cross blocks often.
  LineReader reader(1000, LineReader::LongLine::skipRest, 4096);
  FUZZ_CHECK(reader.open(fileOf(std::string(log))));
  std::string errors;
  Console console(result.shown, errors);
  resetCounters(result.counters);
  ScanState state(result.counters, result.tables, console);
  result.complete = scanLog(reader, patterns, state, mode);
  console.flush();
  FUZZ_CHECK(errors.empty());
}

bool sameNames(const NameTable& a, const NameTable& b) {
  if (a.count() != b.count()) return false;
  for (int i = 0; i < a.count(); ++i)
    if (a.name(i) != b.name(i)) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find(kLogSeparator);
  const std::string_view log = split == std::string_view::npos ? input : input.substr(split + kLogSeparator.size());

  MemoryEnv env("/work");
  env.addFile("VeltoLA.Cfg",
              split == std::string_view::npos ? std::string_view(samplePatternFile()) : input.substr(0, split));
  PatternTable patterns;
  std::string shown;
  std::string errors;
  {
    Console console(shown, errors);
    FUZZ_CHECK(loadPatterns(patterns, console, env).has_value());
  }

  ScanResult screened;
  ScanResult rowByRow;
  scan(patterns, log, ScanMode::screened, screened);
  scan(patterns, log, ScanMode::rowByRow, rowByRow);
  FUZZ_CHECK(screened.complete && rowByRow.complete);
  FUZZ_CHECK(screened.shown == rowByRow.shown);
  FUZZ_CHECK(screened.counters == rowByRow.counters);
  FUZZ_CHECK(sameNames(screened.tables.mailFileNames, rowByRow.tables.mailFileNames));
  FUZZ_CHECK(sameNames(screened.tables.bbsFileNames, rowByRow.tables.bbsFileNames));
  return 0;
}
