// The reports of a period: which lines a period holds, the words that name
// its days, and runs of a period against runs of only its lines, read by
// an independent reading of the rule.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "analyzer/analyze_log.h"
#include "analyzer/scan/period.h"
#include "common/console/console.h"
#include "common/file/line_reader.h"
#include "common/file/memory_env.h"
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

// What a run leaves: status, standard output and the files.
struct Outcome {
  int status;
  std::string out;
  std::map<std::string, std::string> files;
  // Compares all three members, so two runs are equal only if they left the same files with the
  // same contents.
  bool operator==(const Outcome&) const = default;
};

Outcome analyze(const std::string& log, std::vector<const char*> args) {
  MemoryEnv env("/drive/work");
  env.addFile("/drive/work/VeltoLA.Cfg", sample::patternFile());
  env.addFile("/drive/Velto/LogFiles/Line1.Log", log);
  args.insert(args.begin(), "VeltoLA");
  args.push_back("1");
  args.push_back(nullptr);
  Outcome outcome;
  std::string err;
  {
    Console console(outcome.out, err);
    // The closing null is not counted: with "--since" and "1999-12" the array has five entries and
    // the count passed is 4.
    outcome.status = analyzeLog(static_cast<int>(args.size()) - 1, args.data(), console, env);
  }
  // The log is left out because the two runs compared are given different ones.
  for (const std::string& path : env.filePaths())
    if (path != "/drive/Velto/LogFiles/Line1.Log") outcome.files[path] = *env.contents(path);
  return outcome;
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
  // The fixed seed makes the engine give the same numbers each time the test runs.
  std::mt19937 random(1996);
  const char* const days[] = {"1996-12-27", "1996-12-28", "1996-12-29", "1996-12-31", "1997-12-30", "1999-12",
                              "2000-12-28"};
  for (int round = 0; round < 300; ++round) {
    const std::string log = randomLog(random);
    std::vector<const char*> args;
    Period period;
    std::string why;
    if (random() % 4 != 0) {
      args.push_back("--since");
      args.push_back(days[random() % std::size(days)]);
      period.since = dayOfWord(args.back(), PeriodEnd::since, 0, why);
    }
    // Without --since, args is still empty here and --until is added in any case, so each round
    // has at least one end.
    if (random() % 4 != 0 || args.empty()) {
      args.push_back("--until");
      args.push_back(days[random() % std::size(days)]);
      period.until = dayOfWord(args.back(), PeriodEnd::until, 0, why);
    }
    // A period that ends before it begins is not compared; one of a single day is.
    if (period.since && period.until && *period.until < *period.since) continue;
    SCOPED_TRACE("round " + std::to_string(round) + ":\n" + log);
    // The left run gets the whole log and the options, the right one only the lines of the
    // reference cut and no options. The cut may be empty, and the runs must agree then too.
    ASSERT_EQ(analyze(log, args), analyze(referenceCut(log, period), {})) << (period.since ? period.since->iso() : "")
                                                                         << " " << (period.until ? period.until->iso() : "");
  }
}

}  // namespace
