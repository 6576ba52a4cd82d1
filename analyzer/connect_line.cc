/*
 * Recognizes a connect line and counts it under its rate. parseConnectLine accepts the pattern
 * only at one fixed place and passes the text after it to tallyConnectRate, which looks the
 * leading digits up in a table of rates and counter fields.
 */
#include "analyzer/connect_line.h"

#include <cstdint>
#include <string>

#include "common/text/decimal.h"
#include "common/text/keep_columns.h"

namespace {

constexpr std::int64_t kLeadIn = 18;

struct RateField {
  std::int64_t rate;
  std::int32_t LogCounters::*field;
};

// Rates are matched exactly, so the order of rows has no effect; a new rate needs a row here and a
// field in LogCounters.
constexpr RateField kRates[] = {
    {300, &LogCounters::rate300},       {1200, &LogCounters::rate1200},
    {2400, &LogCounters::rate2400},     {4800, &LogCounters::rate4800},
    {7200, &LogCounters::rate7200},     {9600, &LogCounters::rate9600},
    {12000, &LogCounters::rate12000},   {14400, &LogCounters::rate14400},
    {16800, &LogCounters::rate16800},   {19200, &LogCounters::rate19200},
    {21600, &LogCounters::rate21600},   {24000, &LogCounters::rate24000},
    {26400, &LogCounters::rate26400},   {28800, &LogCounters::rate28800},
    {31200, &LogCounters::rate31200},   {33600, &LogCounters::rate33600},
    {38400, &LogCounters::rate38400},   {57600, &LogCounters::rate57600},
    {64000, &LogCounters::rate64000},   {112500, &LogCounters::rate112500},
};

}  // namespace

// Returns 1 once the pattern stands in its place, even for an unlisted rate, and 0 with the
// counters untouched otherwise.
int parseConnectLine(std::string_view line, const PatternTable& patterns, LogCounters& counters) {
  const std::string& pattern = patterns[Slot::connect];
  const auto n = static_cast<std::int64_t>(pattern.size());

  std::string_view atPlace = line;
  keepColumns(atPlace, kLeadIn + 1, n + kLeadIn);
  if (atPlace != pattern) return 0;

  // Columns count from 1. A pattern of 8 characters fills columns 19 to 26, column 27 is skipped,
  // and the rate starts at 28.
  std::string_view rateText = line;
  keepColumns(rateText, n + kLeadIn + 2, static_cast<std::int64_t>(line.size()));

  tallyConnectRate(rateText, counters);
  return 1;
}

// "14400/ARQ" counts as 14400, while "144000" matches no row and goes to otherConnects. The fax
// test needs the whole text to be exactly "FAX".
void tallyConnectRate(std::string_view rateText, LogCounters& counters) {
  std::string_view digits = rateText;
  keepColumns(digits, 1, leadingDigitCount(rateText));
  const std::int64_t rate = parseDecimal(digits);
  for (const RateField& entry : kRates) {
    if (entry.rate == rate) {
      bump(counters.*entry.field);
      return;
    }
  }
  bump(rateText == "FAX" ? counters.faxConnects : counters.otherConnects);
}

int leadingDigitCount(std::string_view text) {
  int count = 0;
  while (static_cast<std::size_t>(count) < text.size() && text[static_cast<std::size_t>(count)] >= '0' &&
         text[static_cast<std::size_t>(count)] <= '9')
    ++count;
  return count;
}
