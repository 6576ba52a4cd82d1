// The reports of a period: which lines a period holds, the words that name
// its days, and runs of a period against runs of only its lines, read by
// an independent reading of the rule.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "analyzer/analyze_log.h"
#include "analyzer/line_logs.h"
#include "analyzer/scan/period.h"
#include "common/console/console.h"
#include "common/file/line_reader.h"
#include "common/file/memory_env.h"
#include "tests/hostile_log.h"
#include "tests/line_one_run.h"
#include "tests/sample_patterns.h"

namespace {

// The lines of log that a period holds, as a reader reads them.
std::vector<std::string> linesIn(const std::string& log, const Period& period) {
  LineReader reader(1000, LineReader::LongLine::skipRest, 7);  // small blocks: lead-ins cut across them
  EXPECT_TRUE(reader.open(cutToPeriod(fileOf(log), period)));
  std::vector<std::string> lines;
  for (;;) {
    const std::string_view line = reader.readLine();
    // The end is tested after the read, so an empty line of the log counts as a line, while what
    // the read that met the end returned is dropped.
    if (reader.atEnd()) break;
    lines.emplace_back(line);
  }
  return lines;
}

TEST(Period, HoldsTheLinesOfItsDaysAndTheUndatedLinesAfterThem) {
  // The first line comes before any date and so belongs to no day: none of the cases below expects
  // it, not even the one without a first day.
  const std::string log =
      "undated before every dated line\r\n"
      "12/31/99 23:59:59 the last of 1999\r\n"
      "  undated, of 1999-12-31\r\n"
      "01/01/00 00:00:00 the first of 2000\r\n"
      "02/30/00 10:00:00 no such day: of 2000-01-01\r\n"
      "01/02/00 24:00:00 no such time: of 2000-01-01\r\n"
      "01/0\r2/00 10:00:00 a CR in the lead-in\r\n"
      "01/03/80 10:00:00 1980, the window's first year\n"
      "01/04/79 10:00:00 2079, its last";
  const Day y1999{1999, 12, 31};
  const Day y2000{2000, 1, 1};
  // Days are compared line by line, not from the first match on: the period from 2000-01-02 passes
  // over the 1980 line and still takes the 2079 line after it. The line with a CR in its lead-in
  // is expected without that CR.
  const struct {
    const char* what;
    Period period;
    std::vector<std::string> lines;
  } cases[] = {
      {"one day", {y1999, y1999}, {"12/31/99 23:59:59 the last of 1999", "  undated, of 1999-12-31"}},
      {"the next day",
       {y2000, y2000},
       {"01/01/00 00:00:00 the first of 2000", "02/30/00 10:00:00 no such day: of 2000-01-01",
        "01/02/00 24:00:00 no such time: of 2000-01-01"}},
      {"from a day", {Day{2000, 1, 2}, std::nullopt}, {"01/02/00 10:00:00 a CR in the lead-in",
                                                       "01/04/79 10:00:00 2079, its last"}},
      {"to a day", {std::nullopt, Day{1980, 1, 3}}, {"01/03/80 10:00:00 1980, the window's first year"}},
      {"a period of no line", {Day{2001, 1, 1}, Day{2001, 12, 31}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(linesIn(log, c.period), c.lines);
  }
}

TEST(Period, DayWordsNameTheirDays) {
  const std::time_t now = 1767225600;  // 2026-01-01 00:00:00 UTC
  const std::optional<LocalMoment> moment = localMoment(now);
  ASSERT_TRUE(moment);
  // Today is taken from the local moment and not written as 2026-01-01, since west of UTC the same
  // instant still falls on 2025-12-31.
  const Day today = moment->stamp.date();
  // A month without a day depends on the end it stands for: 1996-02 is the 1st for since and the
  // 29th for until. 1900 divides by 100 but not by 400, so its February ends on the 28th.
  const struct {
    const char* word;
    PeriodEnd end;
    std::optional<Day> day;
  } words[] = {
      {"1996-12-02", PeriodEnd::since, Day{1996, 12, 2}},
      {"1996-02-29", PeriodEnd::until, Day{1996, 2, 29}},
      {"1996-02", PeriodEnd::since, Day{1996, 2, 1}},
      {"1996-02", PeriodEnd::until, Day{1996, 2, 29}},
      {"1900-02", PeriodEnd::until, Day{1900, 2, 28}},
      {"today", PeriodEnd::since, today},
      {"yesterday", PeriodEnd::until, today.before()},
      {"1996-13-01", PeriodEnd::since, std::nullopt},
      {"1996-02-30", PeriodEnd::since, std::nullopt},
      {"1997-02-29", PeriodEnd::since, std::nullopt},
      {"96-12-01", PeriodEnd::since, std::nullopt},
      {"1996-12-1", PeriodEnd::since, std::nullopt},
      {"1996/12/01", PeriodEnd::since, std::nullopt},
      {"", PeriodEnd::until, std::nullopt},
      {"Today", PeriodEnd::until, std::nullopt},
  };
  for (const auto& w : words) {
    SCOPED_TRACE(w.word);
    std::string why;
    EXPECT_EQ(dayOfWord(w.word, w.end, now, why), w.day);
    // A reason must be given exactly when no day is found; `why` is new for each word, so an
    // earlier word's reason cannot count.
    EXPECT_EQ(why.empty(), w.day.has_value()) << why;
  }
  const struct {
    Day day;
    Day before;
  } days[] = {{{2000, 3, 1}, {2000, 2, 29}}, {{1900, 3, 1}, {1900, 2, 28}}, {{1997, 1, 1}, {1996, 12, 31}},
              {{1996, 12, 2}, {1996, 12, 1}}};
  for (const auto& d : days) EXPECT_EQ(d.day.before(), d.before) << d.day.iso();
}

// --- Runs of a period against runs of only its lines -----------------------

// The rule read anew: the day of a line whose first 17 characters (CRs
// dropped) read as a real MM/DD/YY HH:MM:SS.
std::optional<Day> ownDay(std::string line) {
  // CRs go before the length and the positions are looked at, so "01/0\r2/00" reads as 01/02/00.
  // The line is a copy, and the caller's keeps its CRs.
  std::erase(line, '\r');
  // With 17 characters the highest index read below, 16 by number(15), is in range.
  if (line.size() < 17) return std::nullopt;
  // Gives -1 unless both characters are digits, which the range checks below then refuse; year
  // needs its own test for this, as 00 is a real year.
  const auto number = [&](std::size_t at) {
    if (!isdigit(static_cast<unsigned char>(line[at])) || !isdigit(static_cast<unsigned char>(line[at + 1])))
      return -1;
    return (line[at] - '0') * 10 + (line[at + 1] - '0');
  };
  if (line[2] != '/' || line[5] != '/' || line[8] != ' ' || line[11] != ':' || line[14] != ':') return std::nullopt;
  const int month = number(0), day = number(3), year = number(6);
  const int hour = number(9), minute = number(12), second = number(15);
  if (month < 1 || month > 12 || day < 1 || year < 0 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
      second < 0 || second > 59)
    return std::nullopt;
  // The window runs from 1980 to 2079: 80 gives 1980, 79 gives 2079.
  const int fullYear = year >= 80 ? 1900 + year : 2000 + year;
  const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (fullYear % 4 == 0 && fullYear % 100 != 0) || fullYear % 400 == 0;
  // The leap day is added as a bool: February 2000 has 28 + 1 days, so 02/30/00 is no date. The
  // month was checked above, so the index is in range.
  if (day > lengths[month - 1] + (month == 2 && leap)) return std::nullopt;
  return Day{fullYear, month, day};
}

// Goes through the log once, carrying the day of the latest dated line, and copies the lines held
// with their ends unchanged.
std::string referenceCut(const std::string& log, const Period& period) {
  std::string cut;
  std::optional<Day> day;
  for (std::size_t start = 0; start < log.size();) {
    // The minimum is taken before the 1 is added, so a last line without LF ends at log.size():
    // for "ab", find gives npos, the minimum is 1 and the end 2.
    const std::size_t end = std::min(log.find('\n', start), log.size() - 1) + 1;
    const std::string line = log.substr(start, end - start);
    // Only the first 40 bytes of a line, CRs included, are searched for a date. A line without one
    // leaves `day` as it was and so shares the day of the line before.
    if (const std::optional<Day> own = ownDay(line.substr(0, std::min<std::size_t>(line.size(), 40)))) day = own;
    // Both ends are inclusive, and a missing one sets no limit.
    if (day && (!period.since || *period.since <= *day) && (!period.until || *day <= *period.until)) cut += line;
    start = end;
  }
  return cut;
}

Outcome analyze(const std::string& log, const std::vector<std::string>& args, const LogReading& reading = {}) {
  return analyzeLineOne(log, args, reading);
}

// A random log of the sample's messages over a few days, with undated
// lines, lines of no real date, transfer and FIN lines.
std::string randomLog(std::mt19937& engine) {
  const auto random = [&engine] { return static_cast<unsigned>(engine()); };
  const std::string messages[] = {
      std::string(sample::kBbsSession), std::string(sample::kPublicSession), "CONNECT 2400", "CONNECT 14400/ARQ",
      std::string(sample::kFileRequest), "report.zip 1024 bytes apx.", "FIN: 5000 bytes 1 min 30 sec",
      std::string(sample::kCallingOut) + "1:2/3", std::string(sample::kMailerExcemption)};
  std::string log;
  for (unsigned i = random() % 60 + 1; i > 0; --i) {
    char lead[32];
    const unsigned kind = random() % 10;
    if (kind == 0) {
      log += "  an undated line";
    } else {
      // Kind 1 draws days 27 to 35, of which 32 to 35 are not real. A year drawn as 100 prints
      // three digits and shifts the rest, so that line has no readable date either.
      std::snprintf(lead, sizeof lead, "%02u/%02u/%02u %02u:%02u:%02u ", 12u, 27u + random() % (kind == 1 ? 9 : 5),
                    96u + random() % 5, random() % 24, random() % 60, random() % 60);
      log += lead;
    }
    log += messages[random() % std::size(messages)];
    log += random() % 3 == 0 ? "\n" : "\r\n";
  }
  return log;
}

TEST(Period, ARunOfAPeriodIsARunOfItsLinesAlone) {
  std::mt19937 random(1996);
  const char* const days[] = {"1996-12-27", "1996-12-28", "1996-12-29", "1996-12-31", "1997-12-30", "1999-12",
                              "2000-12-28"};
  for (int round = 0; round < 300; ++round) {
    const std::string log = randomLog(random);
    std::vector<std::string> args;
    Period period;
    std::string why;
    if (random() % 4 != 0) {
      args.push_back("--since");
      args.push_back(days[random() % std::size(days)]);
      period.since = dayOfWord(args.back(), PeriodEnd::since, 0, why);
    }
    if (random() % 4 != 0 || args.empty()) {
      args.push_back("--until");
      args.push_back(days[random() % std::size(days)]);
      period.until = dayOfWord(args.back(), PeriodEnd::until, 0, why);
    }
    if (period.since && period.until && *period.until < *period.since) continue;
    SCOPED_TRACE("round " + std::to_string(round) + ":\n" + log);
    Outcome cut = analyze(log, args);
    Outcome ofItsLines = analyze(referenceCut(log, period), {});
    // A period of no line says so, where the run of nothing says nothing.
    if (referenceCut(log, period).empty()) {
      EXPECT_EQ(cut.err, "VeltoLA: \\Velto\\LogFiles\\Line1.Log: no line " + periodWords(period) + "\n");
      cut.err.clear();
    }
    ASSERT_EQ(cut, ofItsLines) << (period.since ? period.since->iso() : "") << " "
                               << (period.until ? period.until->iso() : "");
  }
}

// --- The cut against its plain twin and the rule ---------------------------

// A random period around the generator's days: either end, or both.
Period randomPeriod(const hostile::Bytes& next) {
  Period period;
  const auto day = [&next] {
    const int d = 18 + next() % 20;
    const int yearBefore = next() % 8 == 0 ? 1 : 0;
    return d > 31 ? Day{1997 - yearBefore, 1, d - 31} : Day{1996 - yearBefore, 12, d};
  };
  const unsigned ends = next() % 3;
  if (ends != 1) period.since = day();
  if (ends != 0) period.until = day();
  return period;
}

// The cut read to its end in reads of the sizes the stream picks.
std::string readCut(PeriodCut& cut, const hostile::Bytes& next) {
  std::string bytes;
  char buffer[300];
  for (;;) {
    const std::size_t ask = 1 + next() % sizeof buffer;
    const std::optional<std::size_t> got = cut.read(buffer, ask);
    EXPECT_TRUE(got);
    if (!got || *got == 0) break;
    EXPECT_LE(*got, ask);
    bytes.append(buffer, *got);
  }
  return bytes;
}

hostile::Bytes randomBytes(std::mt19937& engine) {
  return [&engine] { return static_cast<std::uint8_t>(engine()); };
}

TEST(PeriodCut, HandsOnWhatTheRuleGivesAtEveryBlockSize) {
  std::mt19937 engine(53);
  const hostile::Bytes next = randomBytes(engine);
  for (int round = 0; round < 60; ++round) {
    const std::string log = hostile::log(next, 1 + next() % 60);
    const Period period = randomPeriod(next);
    const std::string rule = linesOfPeriod(log, period);
    std::vector<std::size_t> blocks;
    for (std::size_t block = 1; block <= 64; ++block) blocks.push_back(block);
    for (int i = 0; i < 4; ++i) blocks.push_back(65 + engine() % 5000);
    for (const std::size_t block : blocks) {
      SCOPED_TRACE("round " + std::to_string(round) + ", block " + std::to_string(block));
      const std::unique_ptr<PeriodCut> cut = cutToPeriod(fileOf(log), period, block);
      ASSERT_EQ(readCut(*cut, next), rule) << log;
      EXPECT_EQ(cut->logBytes(), log.size());
      EXPECT_EQ(cut->bytesHandedOn(), rule.size());
      // Read again from the start, as a rewound reader does.
      ASSERT_TRUE(cut->rewind());
      EXPECT_EQ(readCut(*cut, next), rule);
    }
    const std::unique_ptr<PeriodCut> plain = cutToPeriodPlainly(fileOf(log), period);
    EXPECT_EQ(readCut(*plain, next), rule);
    EXPECT_EQ(plain->logBytes(), log.size());
  }
}

TEST(PeriodCut, TheRuleIsTheIndependentReadingOfIt) {
  std::mt19937 engine(1997);
  const hostile::Bytes next = randomBytes(engine);
  for (int round = 0; round < 500; ++round) {
    const std::string log = hostile::log(next, 1 + next() % 80);
    const Period period = randomPeriod(next);
    // The rule leaves out the CRs of a lead-in, which reading drops.
    std::string rule = linesOfPeriod(log, period);
    std::string reference = referenceCut(log, period);
    std::erase(rule, '\r');
    std::erase(reference, '\r');
    ASSERT_EQ(rule, reference) << "round " << round << ":\n" << log;
  }
}

// Lines a cut could lose or loop on: a dated line, then one shorter than a
// lead-in (blank, or a transfer line's few bytes), as the last of the log.
TEST(PeriodRuns, ALineShorterThanALeadInAfterADatedLineEnds) {
  const struct {
    const char* log;
    std::vector<const char*> period;
  } cases[] = {
      {"10/14/53 05:34:08 x\n\n", {"--since", "2053-10-14"}},
      {"10/14/53 05:34:08 x\nbytes apx.\n", {"--until", "2053-10-14"}},
      {"10/14/53 05:34:08 x\r\n\r\n\r", {"--since", "2053-10-14", "--until", "2053-10-14"}},
      {"10/14/53 05:34:08 Public mail session\nbytes apx.", {"--until", "2053-10-14"}},
      {"10/14/53 05:34:08 x\n10/14/5", {"--since", "2053-10-14"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.log);
    const Outcome ofPeriod = analyze(c.log, {c.period.begin(), c.period.end()});
    EXPECT_EQ(ofPeriod.status, 0);
    EXPECT_EQ(ofPeriod, analyze(c.log, {}));
  }
}

// A run of the product's fast paths against one of their plain twins (the
// period cut line by line, each line read and classified on its own).
const LogReading kPlainReading{.plainPeriod = true, .dating = Dating::plain, .mode = ScanMode::rowByRow};

TEST(PeriodRuns, ALeadInAcrossTheCutsAndTheReadersBlocksIsJudgedWhole) {
  // A line of the 28th whose lead-in starts a few bytes before a block's
  // end, after lines of the 27th: --until the 27th must leave it out,
  // --since the 28th take it, whatever the offset.
  const std::string early = "12/27/96 10:00:00 CONNECT 2400\r\n";
  const std::string late = "12/28/96 11:00:00 CONNECT 9600\r\n";
  for (const std::size_t end : {kPeriodBlock, std::size_t{1024 * 1024}}) {
    for (std::size_t offset = end - 20; offset <= end + 1; ++offset) {
      SCOPED_TRACE(offset);
      std::string log;
      std::size_t connects27 = 0;
      for (; log.size() + 2 * early.size() <= offset; ++connects27) log += early;
      log += "12/27/96 10:00:01 " + std::string(offset - log.size() - 20, 'x') + "\r\n";
      ASSERT_EQ(log.size(), offset);
      log += late + early + late;
      static constexpr const char* kPeriods[][2] = {{"--until", "1996-12-27"}, {"--since", "1996-12-28"}};
      for (const auto& period : kPeriods) {
        const Outcome fast = analyze(log, {period[0], period[1], "--json", "r.json"});
        ASSERT_EQ(fast, analyze(log, {period[0], period[1], "--json", "r.json"}, kPlainReading));
        const std::string& json = fast.files.at("/drive/work/r.json");
        const std::string total =
            "\"total\": " + std::to_string(period[0] == std::string("--until") ? connects27 + 1 : 2) + ",";
        EXPECT_NE(json.find(total), std::string::npos) << total;
      }
    }
  }
}

// The sample's line 1, copies times over: a log of the sample's shape.
std::string sampleLog(int copies) {
  std::FILE* file = std::fopen(VELTO_SAMPLE_DIR "/Velto/LogFiles/Line1.Log", "rb");
  EXPECT_NE(file, nullptr);
  std::string one;
  char buffer[4096];
  for (std::size_t got; file != nullptr && (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
    one.append(buffer, got);
  if (file != nullptr) std::fclose(file);
  std::string log;
  for (int i = 0; i < copies; ++i) log += one;
  return log;
}

TEST(PeriodRuns, APeriodOfEveryLineIsTheWholeLog) {
  const std::string log = sampleLog(400);
  ASSERT_FALSE(log.empty());
  Outcome whole = analyze(log, {"--json", "r.json"});
  Outcome ofPeriod = analyze(log, {"--since", "1990-01-01", "--json", "r.json"});
  const std::string logSize = "\"logSize\": " + std::to_string(log.size()) + ",";
  EXPECT_NE(ofPeriod.files.at("/drive/work/r.json").find(logSize), std::string::npos) << logSize;
  // The JSON differs only in the period asked.
  whole.files.erase("/drive/work/r.json");
  ofPeriod.files.erase("/drive/work/r.json");
  EXPECT_EQ(ofPeriod, whole);
}

// The sample's shape (short lines, a week of days in order, the week
// over again at each copy's start): the fast paths as the product sizes
// them and at small blocks against the plain twins, for periods of a day,
// of days across midnight and from a day on.
TEST(PeriodRuns, OnLogsOfTheSamplesShapeTheFastPathsAgreeWithTheirTwins) {
  const std::string log = sampleLog(40);
  ASSERT_FALSE(log.empty());
  const std::vector<std::vector<std::string>> periods = {
      {"--since", "1996-12-25", "--until", "1996-12-25"},
      {"--since", "1996-12-23", "--until", "1996-12-26"},
      {"--since", "1996-12-28"}};
  for (const auto& period : periods) {
    SCOPED_TRACE(period[1]);
    std::vector<std::string> args = period;
    args.insert(args.end(), {"--html", "p.html", "--json", "r.json"});
    const Outcome plain = analyze(log, args, kPlainReading);
    EXPECT_EQ(analyze(log, args), plain);
    for (const std::size_t block : {std::size_t{1}, std::size_t{17}, std::size_t{18}, std::size_t{4093}})
      EXPECT_EQ(analyze(log, args, LogReading{.readBuffer = 2000, .firstRead = 2000, .periodBlock = block}), plain)
          << block;
  }
}

TEST(PeriodRuns, APeriodOfNoLineSaysSo) {
  const std::string log = "12/28/96 10:00:00 CONNECT 2400\r\n12/29/96 10:00:00 CONNECT 2400\r\n";
  const struct {
    std::vector<const char*> period;
    const char* words;
  } cases[] = {
      {{"--since", "1997-01-01", "--until", "1997-01-31"}, "from 1997-01-01 to 1997-01-31"},
      {{"--since", "1997-01"}, "from 1997-01-01 on"},
      {{"--until", "1996-12-27"}, "up to 1996-12-27"},
      {{"--since", "1996-12-27", "--until", "1996-12-27"}, "on 1996-12-27"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words);
    std::vector<std::string> args(c.period.begin(), c.period.end());
    args.insert(args.end(), {"--html", "p.html", "--json", "r.json"});
    Outcome none = analyze(log, args);
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.err, std::string("VeltoLA: \\Velto\\LogFiles\\Line1.Log: no line ") + c.words + "\n");
    const std::string& page = none.files.at("/drive/work/p.html");
    EXPECT_NE(page.find(std::string("; no line of the log lies ") + c.words + ", as VeltoLA"), std::string::npos);
    EXPECT_NE(page.find(std::string("No line of the log lies ") + c.words + ", so no chart"), std::string::npos);
    EXPECT_EQ(page.find("give no time"), std::string::npos);
    EXPECT_NE(none.files.at("/drive/work/r.json").find("\"logSize\": " + std::to_string(log.size()) + ","),
              std::string::npos);
    // The reports are those of an empty log.
    const Outcome empty = analyze("", {});
    for (const char* report : {"Connects.Txt", "BBS.Txt", "Mail.Txt", "File.Txt", "Excemption.Txt"})
      EXPECT_EQ(none.files.at(std::string("/drive/work/") + report), empty.files.at(std::string("/drive/work/") + report));
  }
}

TEST(PeriodRuns, TheFastPathsAgreeWithTheirPlainTwinsOnHostileLogs) {
  std::mt19937 engine(52);
  const hostile::Bytes next = randomBytes(engine);
  for (int round = 0; round < 150; ++round) {
    const std::string log = hostile::log(next, 1 + next() % 120);
    // Every fourth run is of the whole log: the page's dating, without a cut.
    const Period period = round % 4 == 3 ? Period{} : randomPeriod(next);
    std::vector<std::string> args;
    if (period.since) args.insert(args.end(), {"--since", period.since->iso()});
    if (period.until) args.insert(args.end(), {"--until", period.until->iso()});
    args.insert(args.end(), {"--html", "p.html", "--json", "r.json"});
    const LogReading reading{.readBuffer = 2000 + engine() % 3000,
                             .firstRead = 2000 + engine() % 100,
                             .periodBlock = round % 2 ? 1 + engine() % 64 : 65 + engine() % 4000};
    SCOPED_TRACE("round " + std::to_string(round) + ":\n" + log);
    ASSERT_EQ(analyze(log, args, reading), analyze(log, args, kPlainReading));
  }
}

}  // namespace
