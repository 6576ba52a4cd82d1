/*
 * Recognises a connect line by the pattern at its fixed place and counts the rate that follows it.
 * parseConnectLine cuts out the rate text and hands it to tallyConnectRate, which changes exactly
 * one counter.
 */
#include "analyzer/scan/connect_line.h"

#include <cstdint>
#include <string>

#include "common/text/decimal.h"
#include "common/text/keep_columns.h"

namespace {

constexpr std::int64_t kLeadIn = 18;

}  // namespace

int parseConnectLine(std::string_view line, const PatternTable& patterns, LogCounters& counters) {
  const std::string& pattern = patterns[Slot::connect];
  const auto n = static_cast<std::int64_t>(pattern.size());

  // Columns count from 1: a pattern of 7 characters must fill columns 19 to 25, and its rate text
  // starts at column 27.
  std::string_view atPlace = line;
  keepColumns(atPlace, kLeadIn + 1, n + kLeadIn);
  if (atPlace != pattern) return 0;

  std::string_view rateText = line;
  keepColumns(rateText, n + kLeadIn + 2, static_cast<std::int64_t>(line.size()));

  tallyConnectRate(rateText, counters);
  return 1;
}

void tallyConnectRate(std::string_view rateText, LogCounters& counters) {
  std::string_view digits = rateText;
  keepColumns(digits, 1, leadingDigitCount(rateText));
  const std::int64_t rate = parseDecimal(digits);
  for (const RateField& entry : kRateFields) {
    if (entry.rate == rate) {
      bump(counters.*entry.count);
      return;
    }
  }
  // Reached only when no listed rate matched. The whole text must be "FAX"; anything after it
  // makes the connect an other one.
  bump(rateText == "FAX" ? counters.faxConnects : counters.otherConnects);
}

int leadingDigitCount(std::string_view text) {
  int count = 0;
  while (static_cast<std::size_t>(count) < text.size() && text[static_cast<std::size_t>(count)] >= '0' &&
         text[static_cast<std::size_t>(count)] <= '9')
    ++count;
  return count;
}
