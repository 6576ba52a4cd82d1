/*
 * Hands single transfer lines, with the log lines that follow them, to the mail and BBS parsers
 * and checks the names kept, the totals and where the reader stands afterwards. The fixture opens
 * a new reader for each parse, but its tables and counters last for the whole test, so repeated
 * parses add up unless the counters are reset. The last test calls normalizeTimes directly.
 */
#include "analyzer/scan/transfer_line.h"

#include <gtest/gtest.h>

#include <string>

#include "common/file/line_reader.h"
#include "common/file/memory_env.h"

namespace {

// Eighteen characters, so whatever is appended starts at column 19, where the name or FIN: is
// looked for.
const std::string kLeadIn(18, '.');

// Runs parseMailTransfer on the transfer line with the given next lines in
// the log; returns what is left for the scan.
class TransferTest : public ::testing::Test {
 protected:
  TransferTest() { resetCounters(counters); }

  std::string parse(const std::string& transferLine, const std::string& rest, bool bbs = false) {
    reader = std::make_unique<LineReader>(1000, LineReader::LongLine::skipRest);
    // EXPECT, not ASSERT: a fatal assertion returns without a value, which this non-void function
    // cannot do.
    EXPECT_TRUE(reader->open(fileOf(rest)));
    if (bbs)
      parseBbsTransfer(*reader, transferLine, counters, tables.bbsFileNames);
    else
      parseMailTransfer(*reader, transferLine, counters, tables.mailFileNames);
    return std::string(reader->readLine());
  }

  std::unique_ptr<LineReader> reader;
  TransferTables tables;
  LogCounters counters;
};

TEST_F(TransferTest, TakesTheNameAndTheFinNumbersByColumn) {
  // The bytes come from the FIN line's 12345, not from the 1234 beside the name; that line is
  // consumed, so the next read gives "after".
  EXPECT_EQ(parse(kLeadIn + "ReadMe.TXT 1234 bytes apx.", kLeadIn + "FIN: 12345 bytes 3 min 45 sec\nafter\n"),
            "after");
  EXPECT_EQ(tables.mailFileNames.count(), 1);
  EXPECT_EQ(tables.mailFileNames.name(0), "ReadMe.TXT");
  EXPECT_EQ(counters.mailFileCount, 1);
  EXPECT_EQ(counters.mailBytes, 12345u);
  EXPECT_EQ(counters.mailMinutes, 3);
  EXPECT_EQ(counters.mailSeconds, 45);
  EXPECT_EQ(counters.bbsFileCount, 0);
  EXPECT_EQ(counters.bbsBytes, 0u);
}

struct FinCase {
  const char* fin;  // from column 19 on
  std::uint64_t bytes;
  std::int32_t minutes;
  std::int32_t seconds;
};

TEST_F(TransferTest, ReadsTheFinLineByPositionAlone) {
  // Tokens from column 24 are taken in turn as bytes, a skipped word, minutes, a skipped word,
  // seconds. With two blanks after FIN: the tokens are empty, 77, bytes, 1, min, so all three
  // numbers read as 0. Minutes of 4294967297 keep their low 32 bits, 1.
  const FinCase cases[] = {
      {"FIN: 5 bytes 1 min 2 sec", 5, 1, 2},
      {"FIN: 12345 bytes 12 min 59", 12345, 12, 59},
      {"FIN: 1,234 bytes 7 min 3 sec", 1, 7, 3},     // a comma stays in its token
      {"FIN:  77 bytes 1 min 2 sec", 0, 0, 0},       // empty byte token shifts the rest
      {"FIN: 100", 100, 0, 0},                        // ends early
      {"FIN: abc bytes x min y sec", 0, 0, 0},
      {"xxFIN: 9 bytes 8 min 7 sec", 0, 0, 0},        // "FIN:" elsewhere: still columns 24 on
      {"FIN: -5 bytes -1 min -3 sec", static_cast<std::uint64_t>(-5), -1, -3},
      {"FIN: 99999999999 bytes 4294967297 min 1", 99999999999u, 1, 1},
      {"fin: 5 bytes 1 min 2 sec", 0, 0, 0},          // case as written
  };
  for (const FinCase& c : cases) {
    resetCounters(counters);
    parse(kLeadIn + "f bytes apx.", kLeadIn + c.fin + "\n");
    EXPECT_EQ(counters.mailBytes, c.bytes) << c.fin;
    EXPECT_EQ(counters.mailMinutes, c.minutes) << c.fin;
    EXPECT_EQ(counters.mailSeconds, c.seconds) << c.fin;
  }
}

TEST_F(TransferTest, RecordsNamesWhateverFollows) {
  // A leading blank ends the name at once, and a line shorter than the lead-in has none; both
  // still add an empty name to the table.
  parse(kLeadIn + " starts with a blank bytes apx.", "no fin here\n", true);
  parse("short", "", true);
  parse(kLeadIn + "NameRunsToTheEnd", "", true);
  parse(kLeadIn + std::string(45, 'N') + " bytes apx.", "", true);
  ASSERT_EQ(tables.bbsFileNames.count(), 4);
  EXPECT_EQ(tables.bbsFileNames.name(0), "");
  EXPECT_EQ(tables.bbsFileNames.name(1), "");
  EXPECT_EQ(tables.bbsFileNames.name(2), "NameRunsToTheEnd");
  EXPECT_EQ(tables.bbsFileNames.name(3), std::string(39, 'N'));
  EXPECT_EQ(counters.bbsFileCount, 4);
  EXPECT_EQ(counters.bbsBytes, 0u);
}

TEST_F(TransferTest, StopsKeepingNamesAtTheCapacityButKeepsAdding) {
  for (int i = 0; i < NameTable::kCapacity + 3; ++i)
    tables.mailFileNames.add(std::string(1, 'n').append(std::to_string(i)));
  parse(kLeadIn + "last bytes apx.", kLeadIn + "FIN: 10 bytes 0 min 1\n");
  EXPECT_EQ(tables.mailFileNames.count(), NameTable::kCapacity);
  // The names above went straight to the table, past the counters, so 5000 after a single parse is
  // the table's count and not a tally of transfers.
  EXPECT_EQ(counters.mailFileCount, NameTable::kCapacity);
  EXPECT_EQ(tables.mailFileNames.name(NameTable::kCapacity - 1), "n4999");
  EXPECT_EQ(counters.mailBytes, 10u);
}

TEST(NormalizeTimes, CarriesWholeMinutes) {
  LogCounters counters;
  resetCounters(counters);
  counters.mailMinutes = 2;
  // 135 s is 2 min 15 s, so 2 minutes become 4; exactly 60 s carries too.
  counters.mailSeconds = 135;
  counters.bbsSeconds = 60;
  normalizeTimes(counters);
  EXPECT_EQ(counters.mailMinutes, 4);
  EXPECT_EQ(counters.mailSeconds, 15);
  EXPECT_EQ(counters.bbsMinutes, 1);
  EXPECT_EQ(counters.bbsSeconds, 0);

  counters.bbsMinutes = 0;
  counters.bbsSeconds = 59;
  counters.mailMinutes = 0;
  counters.mailSeconds = -125;  // truncates toward zero
  normalizeTimes(counters);
  EXPECT_EQ(counters.bbsMinutes, 0);
  EXPECT_EQ(counters.bbsSeconds, 59);
  EXPECT_EQ(counters.mailMinutes, -2);
  EXPECT_EQ(counters.mailSeconds, -5);
}

}  // namespace
