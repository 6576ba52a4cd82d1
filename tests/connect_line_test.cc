#include "analyzer/connect_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/console.h"

namespace {

using Field = std::int32_t LogCounters::*;

struct NamedField {
  const char* name;
  Field field;
};

#define FIELD(name) {#name, &LogCounters::name}
constexpr NamedField kHistogram[] = {
    FIELD(rate300),   FIELD(rate1200),  FIELD(rate2400),    FIELD(rate4800),  FIELD(rate7200),
    FIELD(rate9600),  FIELD(rate12000), FIELD(rate14400),   FIELD(rate16800), FIELD(rate19200),
    FIELD(rate21600), FIELD(rate24000), FIELD(rate26400),   FIELD(rate28800), FIELD(rate31200),
    FIELD(rate33600), FIELD(rate38400), FIELD(rate57600),   FIELD(rate64000), FIELD(rate112500),
    FIELD(faxConnects), FIELD(otherConnects),
};
#undef FIELD

// The names of the histogram fields that are not zero, with their counts.
std::string histogram(const LogCounters& counters) {
  std::string shown;
  for (const NamedField& f : kHistogram)
    if (counters.*f.field != 0) shown += std::string(f.name) + "=" + std::to_string(counters.*f.field) + " ";
  return shown;
}

TEST(TallyConnectRate, CountsEachRateTextInItsField) {
  const std::pair<const char*, const char*> cases[] = {
      {"14400/ARQ", "rate14400=1 "}, {"2400 BPS", "rate2400=1 "},   {"28800", "rate28800=1 "},
      {"0300", "rate300=1 "},        {"112500", "rate112500=1 "},  {"115200", "otherConnects=1 "},
      {"FAX", "faxConnects=1 "},     {"FAX ", "otherConnects=1 "}, {"", "otherConnects=1 "},
      {" 9600", "otherConnects=1 "}, {"0", "otherConnects=1 "},    {"fax", "otherConnects=1 "},
      {"300", "rate300=1 "},         {"64000", "rate64000=1 "},    {"+9600", "otherConnects=1 "},
      {"99999999999999999999999", "otherConnects=1 "},              {"000000000000000057600", "rate57600=1 "},
  };
  for (const auto& [rate, expected] : cases) {
    LogCounters counters;
    resetCounters(counters);
    tallyConnectRate(rate, counters);
    EXPECT_EQ(histogram(counters), expected) << "rate text '" << rate << "'";
  }
}

TEST(LeadingDigitCount, CountsOnlyAsciiDigits) {
  EXPECT_EQ(leadingDigitCount(""), 0);
  EXPECT_EQ(leadingDigitCount("14400/ARQ"), 5);
  EXPECT_EQ(leadingDigitCount(" 1"), 0);
  EXPECT_EQ(leadingDigitCount("-1"), 0);
  EXPECT_EQ(leadingDigitCount("\xB9" "1"), 0);
}

class ParseConnectLine : public ::testing::Test {
 protected:
  ParseConnectLine() { resetCounters(counters); patterns[Slot::connect] = "CONNECT"; }
  int parse(const std::string& line) {
    Console console(sink, sink);
    return parseConnectLine(line, patterns, counters, console);
  }
  ~ParseConnectLine() override { std::fclose(sink); }

  std::FILE* sink = std::tmpfile();
  PatternTable patterns;
  LogCounters counters;
};

const std::string kLeadIn = "22 Dec 04:48:32  ";  // 17 columns; the 18th follows

TEST_F(ParseConnectLine, CountsOnlyThePatternRightAfterTheLeadIn) {
  EXPECT_EQ(parse(kLeadIn + " CONNECT 14400/ARQ"), 1);
  EXPECT_EQ(parse(kLeadIn + " CONNECT"), 1);            // 25 columns, empty rate
  EXPECT_EQ(parse(kLeadIn + " CONNECT "), 1);           // 26 columns, empty rate
  EXPECT_EQ(parse(kLeadIn + " CONNECTx9600"), 1);       // the separator is not examined
  EXPECT_EQ(parse(kLeadIn + "  CONNECT 2400"), 0);      // one column late
  EXPECT_EQ(parse(kLeadIn + " connect 2400"), 0);
  EXPECT_EQ(parse(kLeadIn + " CONNEC"), 0);
  EXPECT_EQ(parse("CONNECT 2400"), 0);
  EXPECT_EQ(histogram(counters), "rate9600=1 rate14400=1 otherConnects=2 ");
}

TEST_F(ParseConnectLine, AnEmptyPatternCountsEveryLineWithTheRateFromColumn20) {
  patterns[Slot::connect] = "";
  EXPECT_EQ(parse(""), 1);
  EXPECT_EQ(parse(kLeadIn + ". 2400"), 1);  // column 19 is the separator
  EXPECT_EQ(parse(kLeadIn + ".x2400"), 1);
  EXPECT_EQ(histogram(counters), "rate2400=2 otherConnects=1 ");
}

}  // namespace
