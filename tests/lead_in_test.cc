// What a lead-in tells of when its line happened, and the file table drawn
// from the names and their FIN lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <cstdio>
#include <random>
#include <string>

#include "analyzer/scan/lead_in.h"
#include "analyzer/scan/run_detail.h"
#include "common/file/line_reader.h"
#include "common/file/memory_env.h"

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

// On a day of the period's ends, a line moves an end only with a real time
// past it: each line after a first day's 10:00:00 and 12:00:00, taken by
// its text and as it stands in a held line, with either engine.
TEST(Activity, OnAnEndsDayOnlyARealTimeMovesAnEnd) {
  struct Case {
    std::string line;
    const char* first;
    const char* last;
  };
  const Case cases[] = {
      {"12/01/96 12:00:01 x", "10:00:00", "12:00:01"},
      {"12/01/96 09:59:59 x", "09:59:59", "12:00:00"},
      {"12/01/96 11:00:00 x", "10:00:00", "12:00:00"},
      {"12/01/96 23:59:59 x", "10:00:00", "23:59:59"},
      {"12/01/96 24:00:00 x", "10:00:00", "12:00:00"},
      {"12/01/96 12:60:00 x", "10:00:00", "12:00:00"},
      {"12/01/96 12:00:60 x", "10:00:00", "12:00:00"},
      {"12/01/96 2/:00:00 x", "10:00:00", "12:00:00"},  // a byte just below '0'
      {"12/01/96 1::00:00 x", "10:00:00", "12:00:00"},  // and just above '9'
      {"12/01/96 1\xB9:00:00 x", "10:00:00", "12:00:00"},
      {"12/01/96 13.00:00 x", "10:00:00", "12:00:00"},
      {"12/01/96 0\xB9:00:00 x", "10:00:00", "12:00:00"},
      {"12/01/96 09:00:0", "10:00:00", "12:00:00"},  // cut short
      {"12/01/96 1\r3:00:00 x", "10:00:00", "13:00:00"},  // the CR is no part of the text
      {std::string("12/01/96 13:00:00\0 x", 21), "10:00:00", "13:00:00"},
      {std::string("12/01/96 13:0\0:00 x", 20), "10:00:00", "12:00:00"},
      {"12/01/96x13:00:00 x", "10:00:00", "12:00:00"},
  };
  struct NoLineFilter final : LineFilter {
    Found firstInteresting(const char*, const char* end) override { return {end, nullptr, 0}; }
  } noLine;
  const auto period = [](const Activity& activity) -> std::string {
    const std::optional<Stamp> first = activity.first();
    const std::optional<Stamp> last = activity.last();
    if (!first || !last) return "not dated";
    return first->iso(' ').substr(11) + " " + last->iso(' ').substr(11);
  };
  for (const Case& c : cases) {
    const std::string expected = std::string(c.first) + " " + c.last;
    Activity byText;
    for (const char* line : {"12/01/96 10:00:00 a", "12/01/96 12:00:00 b"}) byText.seeLine(line);
    std::string text;
    for (char byte : c.line.substr(0, c.line.find('\0')))
      if (byte != '\r') text += byte;
    byText.seeLine(text);
    EXPECT_EQ(period(byText), expected) << c.line;
    for (const ScreenEngine engine : {fastestScreenEngine(), ScreenEngine::portable}) {
      Activity held;
      const std::string lines = "12/01/96 10:00:00 a\n12/01/96 12:00:00 b\n" + c.line + "\n";
      DatingFilter(noLine, held, engine).wholeLinesHeld(lines.data(), lines.data() + lines.size());
      EXPECT_EQ(period(held), expected) << c.line;
    }
  }
}

// A filter that takes a line for one that may matter now and then, so the
// reader reads it in full or hands it on as marked, and lines come to the
// dating both ways.
class NowAndThenFilter final : public LineFilter {
 public:
  explicit NowAndThenFilter(std::mt19937& random) : random_(random) {}
  Found firstInteresting(const char* begin, const char* end) override {
    for (const char* line = begin; line < end;) {
      const char* const lineFeed = std::find(line, end, '\n');
      if (random_() % 5 == 0) {
        const bool plain = std::find(line, lineFeed, '\r') == lineFeed && std::find(line, lineFeed, '\0') == lineFeed;
        if (plain && random_() % 2 == 0) return {line, lineFeed, 0};
        return {line, nullptr, 0};
      }
      line = lineFeed + 1;
    }
    return {end, nullptr, 0};
  }

 private:
  std::mt19937& random_;
};

// The period's ends against the earliest and latest stamp of every line's
// text, taken two ways: text by text, and as the scan takes them, the lines
// the reader holds whole dated as they stand (CRs and NULs in them), the
// others (and those after a transfer line, read plainly) by their text,
// through buffers of many sizes, with either screen engine.  Logs of few days over several years and centuries, in order and
// out of order, among them undated and badly dated lines, lead-ins cut
// short, and lead-ins with a CR, a NUL or a high byte in them.
TEST(Activity, ThePeriodIsTheEarliestAndLatestStampOfAnyLine) {
  std::mt19937 random(7);
  const auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  for (int log = 0; log < 300; ++log) {
    std::string bytes;
    // A log in order stays on a day for many lines, so most of its lines
    // are of a day of the period's ends.
    int day = pick(1, 28);
    int hour = pick(0, 23);
    const bool inOrder = log % 2 == 0;
    for (int i = 0; i < 400; ++i) {
      if (!inOrder || pick(0, 20) == 0) {
        day = pick(1, 31);
        hour = pick(0, 23);
      }
      const int oneIn = inOrder ? 60 : 4;
      char text[64];
      std::snprintf(text, sizeof text, "%02d/%02d/%02d %02d:%02d:%02d text", pick(1, oneIn) == 1 ? 2 : 12, day,
                    pick(1, oneIn) == 1 ? pick(0, 99) : 96 + (pick(1, oneIn) == 1), pick(0, 30) == 0 ? 24 : hour,
                    pick(0, 40) == 0 ? 60 : pick(0, 59), pick(0, 40) == 0 ? 60 : pick(0, 59));
      std::string line = text;
      switch (pick(0, 40)) {
        case 0: line = "no lead-in at all"; break;
        case 1: line.resize(static_cast<std::size_t>(pick(0, 17))); break;
        case 2: line.insert(static_cast<std::size_t>(pick(0, 17)), 1, '\r'); break;
        case 3: line.insert(static_cast<std::size_t>(pick(0, 17)), "\r\r"); break;
        case 4: line[static_cast<std::size_t>(pick(0, 16))] = '\0'; break;
        case 5: line[static_cast<std::size_t>(pick(9, 16))] = static_cast<char>(pick(0x80, 0xFF)); break;
        case 6: line[static_cast<std::size_t>(pick(9, 16))] = static_cast<char>(pick(0x3A, 0x40)); break;
        case 7: line[static_cast<std::size_t>(pick(9, 16))] = static_cast<char>(pick(0x20, 0x2F)); break;
        default: break;
      }
      bytes += line + (pick(0, 9) == 0 ? "\r\n" : "\n");
    }
    if (pick(0, 1) == 0) bytes.pop_back();  // a last line without its line feed

    // What each line's text tells, read plainly.
    Activity byText;
    Activity byTextPlainly(Dating::plain);
    std::optional<std::uint64_t> earliest;
    std::optional<std::uint64_t> latest;
    LineReader plain(1000, LineReader::LongLine::skipRest, 4096);
    ASSERT_TRUE(plain.open(fileOf(bytes)));
    for (std::string_view text = plain.readLine(); !plain.atEnd(); text = plain.readLine()) {
      byText.seeLine(text);
      byTextPlainly.seeLine(text);
      if (const std::optional<Stamp> stamp = stampOf(text)) {
        earliest = std::min(earliest.value_or(stamp->key()), stamp->key());
        latest = std::max(latest.value_or(stamp->key()), stamp->key());
      }
    }
    const auto expectPeriod = [&](const Activity& activity, const std::string& how) {
      ASSERT_EQ(activity.first().has_value(), earliest.has_value()) << "log " << log << how;
      ASSERT_EQ(activity.last().has_value(), latest.has_value()) << "log " << log << how;
      if (!earliest) return;
      EXPECT_EQ(activity.first()->key(), *earliest) << "log " << log << how;
      EXPECT_EQ(activity.last()->key(), *latest) << "log " << log << how;
    };
    expectPeriod(byText, " by text");
    expectPeriod(byTextPlainly, " by text, plainly");

    for (const ScreenEngine engine : {fastestScreenEngine(), ScreenEngine::portable}) {
      const auto bufferSize = static_cast<std::size_t>(pick(64, 4096));
      const std::string how = " as scanned, buffer " + std::to_string(bufferSize);
      Activity scanned;
      NowAndThenFilter nowAndThen(random);
      DatingFilter dating(nowAndThen, scanned, engine);
      LineReader reader(1000, LineReader::LongLine::skipRest, bufferSize);
      ASSERT_TRUE(reader.open(fileOf(bytes)));
      while (!reader.atEnd()) {
        const LineReader::FilteredLine read = reader.readInterestingLine(dating);
        if (!read.mark) scanned.seeLine(read.text);
        // As after a transfer line, the next line read plainly and dated
        // by its text.
        if (pick(0, 4) == 0) scanned.seeLine(reader.readLine());
      }
      expectPeriod(scanned, how);
    }
  }
}

// Connects counted by hour and by day: the fast way (a connect of the last
// one's day told by its first bytes) against the plain one, and both
// against the stamps of the lines, on runs of one day broken by lines of
// other days, bad times and dates, short lines; a copy made midway counts
// on as the original does.
TEST(Activity, ConnectsAreCountedByTheirStampsHourAndDay) {
  std::mt19937 random(1996);
  const auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  for (int log = 0; log < 200; ++log) {
    Activity fast;
    Activity plain(Dating::plain);
    std::optional<Activity> copy;
    std::array<std::int64_t, 24> byHour{};
    std::map<Day, std::int64_t> byDay;
    int day = pick(1, 31);
    for (int i = 0; i < 300; ++i) {
      if (pick(0, 15) == 0) day = pick(1, 31);
      char text[64];
      std::snprintf(text, sizeof text, "12/%02d/96 %02d:%02d:%02d CONNECT 2400", pick(0, 20) == 0 ? 32 : day,
                    pick(0, 25), pick(0, 61), pick(0, 61));
      std::string line = text;
      switch (pick(0, 30)) {
        case 0: line.resize(static_cast<std::size_t>(pick(0, 17))); break;
        case 1: line[static_cast<std::size_t>(pick(9, 16))] = static_cast<char>(pick(0x20, 0xFF)); break;
        case 2: line[static_cast<std::size_t>(pick(0, 8))] = static_cast<char>(pick(0x20, 0xFF)); break;
        default: break;
      }
      if (const std::optional<Stamp> stamp = stampOf(line)) {
        ++byHour[static_cast<std::size_t>(stamp->hour)];
        ++byDay[stamp->date()];
      } else if (const std::optional<int> hour = hourOf(line)) {
        ++byHour[static_cast<std::size_t>(*hour)];
      }
      fast.seeConnect(line);
      plain.seeConnect(line);
      if (copy) copy->seeConnect(line);
      if (i == 150) copy = fast;
    }
    for (const Activity* activity : {&fast, &plain, &*copy}) {
      EXPECT_EQ(activity->connectsByHour, byHour) << "log " << log;
      EXPECT_EQ(activity->connectsByDay, byDay) << "log " << log;
    }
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
