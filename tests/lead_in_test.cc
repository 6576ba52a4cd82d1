// What a lead-in tells of when its line happened, and the file table drawn
// from the names and their FIN lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>

#include "analyzer/scan/lead_in.h"
#include "analyzer/scan/run_detail.h"

namespace {

TEST(LeadIn, GivesTheMomentOnlyOfARealDateAndTime) {
  struct Case {
    const char* line;
    const char* moment;  // YYYYMMDDhhmmss, or "" for none
    int hour;            // -1 for none
  };
  const Case cases[] = {
      {"12/06/96 11:05:24 VeltoBASE going online", "19961206110524", 11},
      {"01/01/80 00:00:00 ", "19800101000000", 0},  // the century window's two sides
      {"12/31/79 23:59:59 ", "20791231235959", 23},
      {"02/29/00 12:00:00 ", "20000229120000", 12},  // 2000 was a leap year
      {"02/29/97 12:00:00 ", "", 12},                // 1997 was not
      {"02/30/96 12:00:00 ", "", 12},
      {"04/31/96 12:00:00 ", "", 12},
      {"13/01/96 12:00:00 ", "", 12},
      {"00/01/96 12:00:00 ", "", 12},
      {"12/00/96 12:00:00 ", "", 12},
      {"12/06/96 24:00:00 ", "", -1},
      {"12/06/96 23:60:00 ", "", -1},
      {"12/06/96 23:59:60 ", "", -1},
      {"12-06-96 11:05:24 ", "", 11},  // no date, but the time
      {"12/06/96x11:05:24 ", "", 11},
      {"12/06/96 11:05:2", "", -1},  // too short
      {"12/06/96 1:05:24  ", "", -1},
      {"", "", -1},
  };
  for (const Case& c : cases) {
    const std::optional<Stamp> stamp = stampOf(c.line);
    EXPECT_EQ(stamp ? std::to_string(stamp->key()) : "", c.moment) << c.line;
    EXPECT_EQ(hourOf(c.line).value_or(-1), c.hour) << c.line;
  }
}

// The period's ends, taken line by line with the shortcuts for lines of a
// day already seen, against the earliest and latest stamp of every line
// read whole: logs of few days over several years and centuries, in order,
// out of order, with undated and badly dated lines among them.
TEST(Activity, ThePeriodIsTheEarliestAndLatestStampOfAnyLine) {
  std::mt19937 random(7);
  const auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  for (int log = 0; log < 300; ++log) {
    Activity activity;
    std::optional<std::uint64_t> earliest;
    std::optional<std::uint64_t> latest;
    int day = pick(1, 28);
    int hour = pick(0, 23);
    const bool inOrder = log % 2 == 0;
    for (int i = 0; i < 400; ++i) {
      if (!inOrder || pick(0, 20) == 0) {
        day = pick(1, 31);
        hour = pick(0, 23);
      }
      char line[64];
      std::snprintf(line, sizeof line, "%02d/%02d/%02d %02d:%02d:%02d text", pick(1, 12) == 1 ? 2 : 12, day,
                    pick(0, 3) == 0 ? pick(0, 99) : 96 + pick(0, 1), pick(0, 30) == 0 ? 24 : hour, pick(0, 59),
                    pick(0, 59));
      if (pick(0, 50) == 0) std::snprintf(line, sizeof line, "no lead-in at all");
      activity.seeLine(line);
      if (const std::optional<Stamp> stamp = stampOf(line)) {
        earliest = std::min(earliest.value_or(stamp->key()), stamp->key());
        latest = std::max(latest.value_or(stamp->key()), stamp->key());
      }
    }
    ASSERT_EQ(activity.first.has_value(), earliest.has_value()) << "log " << log;
    if (!earliest) continue;
    EXPECT_EQ(activity.first->key(), *earliest) << "log " << log;
    EXPECT_EQ(activity.last->key(), *latest) << "log " << log;
  }
}

TEST(FileRows, OneRowANameMostSentFirstThenMostBytesThenByName) {
  NameTable names;
  TransferDetail detail;
  for (const auto& [name, bytes] : std::initializer_list<std::pair<const char*, std::uint64_t>>{
           {"b.zip", 10}, {"a.zip", 5}, {"c.zip", 1}, {"b.zip", 10}, {"a.zip", 5}, {"d.zip", 30}, {"e.zip", 30}}) {
    names.add(name);
    detail.listedBytes.push_back(bytes);
  }
  const std::vector<FileRow> rows = fileRows(names, detail);
  std::string order;
  for (const FileRow& row : rows) order += std::string(row.name) + ":" + std::to_string(row.count) + ":" +
                                           std::to_string(row.bytes) + " ";
  EXPECT_EQ(order, "b.zip:2:20 a.zip:2:10 d.zip:1:30 e.zip:1:30 c.zip:1:1 ");
}

}  // namespace
