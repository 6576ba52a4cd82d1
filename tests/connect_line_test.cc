/*
 * Checks how a modem log's connect lines become speed counts, from the digits at the front of a
 * rate text, through the field that text raises, to a whole log line matched against a connect
 * pattern. The tests share a table of counter fields, which turns a set of counters into text. One
 * comparison therefore shows both that the right field rose and that no other listed field did.
 */
#include "analyzer/scan/connect_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>


namespace {

using Field = std::int32_t LogCounters::*;

struct NamedField {
  const char* name;
  Field field;
};

// Builds the label and the member pointer from one token, so a printed name cannot drift from the
// field it reads.
#define FIELD(name) {#name, &LogCounters::name}
// Table order is output order. A field missing here would stay invisible to the tests even if it
// were raised.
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
  // Stays empty when all listed counts are zero; otherwise each entry ends in a space, which
  // expected texts must include.
  std::string shown;
  for (const NamedField& f : kHistogram)
    if (counters.*f.field != 0) shown += std::string(f.name) + "=" + std::to_string(counters.*f.field) + " ";
  return shown;
}

// Leading zeros do not matter ("0300" counts as 300), and digits too large for an integer land in
// otherConnects. "FAX" must match exactly, in case and length.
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
  // The literal is split because a hex escape would otherwise take the following 1 as another
  // digit.
  EXPECT_EQ(leadingDigitCount("\xB9" "1"), 0);
}

const std::string kLeadIn = "22 Dec 04:48:32  ";  // 17 columns; the 18th follows

struct ConnectCase {
  std::string line;
  const char* counted;  // the histogram field raised, or "" when the line is no connect line
};

// Each line alone, with the connect pattern given: what is counted.
void expectConnects(const std::string& pattern, const std::vector<ConnectCase>& cases) {
  PatternTable patterns;
  patterns[Slot::connect] = pattern;
  for (const ConnectCase& c : cases) {
    LogCounters counters;
    const int result = parseConnectLine(c.line, patterns, counters);
    // An empty name expects result 0 and no field raised; any other expects 1 and that field
    // raised once.
    const bool counted = *c.counted != '\0';
    EXPECT_EQ(result, counted ? 1 : 0) << c.line;
    EXPECT_EQ(histogram(counters), counted ? std::string(c.counted) + "=1 " : "") << c.line;
  }
}

TEST(ParseConnectLine, CountsOnlyThePatternRightAfterTheLeadIn) {
  expectConnects("CONNECT", {
                                {kLeadIn + " CONNECT 14400/ARQ", "rate14400"},
                                {kLeadIn + " CONNECT", "otherConnects"},   // 25 columns, empty rate
                                {kLeadIn + " CONNECT ", "otherConnects"},  // 26 columns, empty rate
                                {kLeadIn + " CONNECTx9600", "rate9600"},   // the separator is not examined
                                {kLeadIn + "  CONNECT 2400", ""},          // one column late
                                {kLeadIn + " connect 2400", ""},
                                {kLeadIn + " CONNEC", ""},
                                {"CONNECT 2400", ""},
                            });
}

// With no pattern text to skip, the separator and rate move left, and a line too short to hold a
// rate still counts.
TEST(ParseConnectLine, AnEmptyPatternCountsEveryLineWithTheRateFromColumn20) {
  expectConnects("", {
                         {"", "otherConnects"},
                         {kLeadIn + ". 2400", "rate2400"},  // column 19 is the separator
                         {kLeadIn + ".x2400", "rate2400"},
                     });
}

}  // namespace
