/*
 * Turns a transfer line and the line after it into a name table entry and additions to one session
 * kind's totals. The mail and BBS entry points differ only in the counters they bind; a shared
 * routine does the work. Seconds pile up unreduced until normalizeTimes carries them into minutes.
 */
#include "analyzer/scan/transfer_line.h"

#include <algorithm>

#include "common/file/line_reader.h"
#include "common/text/decimal.h"
#include "common/text/keep_columns.h"

namespace {

constexpr std::int64_t kNameColumn = 19;
constexpr std::int64_t kFinNumbersColumn = 24;

// References into the counters of one session kind, so that adding here changes the run's totals
// directly.
struct TransferTotals {
  std::uint64_t& bytes;
  std::int32_t& minutes;
  std::int32_t& seconds;
  std::int32_t& fileCount;
};

// The characters from the start of text up to its first blank.
std::string_view leadingToken(std::string_view text) { return text.substr(0, text.find(' ')); }

// Takes the token at the start of text, then cuts text to begin `skip`
// positions after the token's first position plus its length.
std::int64_t takeNumber(std::string_view& text, std::int64_t skip) {
  // With no blank the token is the whole text; with a blank first it is empty. For a 5-character
  // token and a skip of 8, text resumes at column 13.
  const std::string_view token = leadingToken(text);
  const std::int64_t value = parseDecimal(token);
  keepColumns(text, lastColumn(token) + skip, lastColumn(text));
  return value;
}

TransferOutcome parseTransfer(LineReader& log, std::string_view line, NameTable& names,
                              const TransferTotals& totals) {
  keepColumns(line, kNameColumn, lastColumn(line));
  const std::string_view name = leadingToken(line);
  // Fullness is read before add, which may itself take the last free place.
  TransferOutcome outcome{!names.full(), !names.full() && name.size() > NameTable::kMaxName, 0, {}};
  // The name is a view into the line, so it must be stored before readLine ends that view.
  names.add(name);

  // This line is consumed even without "FIN:"; the caller gets it only through the outcome.
  outcome.next = log.readLine();
  if (outcome.next.find("FIN:") != std::string_view::npos) {
    const FinNumbers fin = readFinNumbers(outcome.next);
    outcome.bytes = static_cast<std::uint64_t>(fin.bytes);
    totals.bytes += outcome.bytes;
    addWrapping(totals.minutes, fin.minutes);
    addWrapping(totals.seconds, fin.seconds);
  }
  totals.fileCount = names.count();
  return outcome;
}

void carryMinutes(std::int32_t& minutes, std::int32_t& seconds) {
  // Minutes must come first, while seconds is still whole: 125 seconds add 2 minutes and leave 5.
  addWrapping(minutes, seconds / 60);
  seconds %= 60;
}

}  // namespace

FinNumbers readFinNumbers(std::string_view fin) {
  keepColumns(fin, kFinNumbersColumn, lastColumn(fin));
  FinNumbers numbers{};
  numbers.bytes = takeNumber(fin, 8);    // token, blank, 6 skipped
  numbers.minutes = takeNumber(fin, 6);  // token, blank, 4 skipped
  numbers.seconds = parseDecimal(leadingToken(fin));
  return numbers;
}

TransferOutcome parseMailTransfer(LineReader& log, std::string_view line, LogCounters& counters, NameTable& names) {
  return parseTransfer(log, line, names,
                {counters.mailBytes, counters.mailMinutes, counters.mailSeconds, counters.mailFileCount});
}

TransferOutcome parseBbsTransfer(LineReader& log, std::string_view line, LogCounters& counters, NameTable& names) {
  return parseTransfer(log, line, names,
                {counters.bbsBytes, counters.bbsMinutes, counters.bbsSeconds, counters.bbsFileCount});
}

void normalizeTimes(LogCounters& counters) {
  carryMinutes(counters.mailMinutes, counters.mailSeconds);
  carryMinutes(counters.bbsMinutes, counters.bbsSeconds);
}
