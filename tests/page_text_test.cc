// The page's and the JSON's texts where a small slip would change them:
// periods named in the title, the header and the summary; readable sizes;
// each report under its own anchor; lead-ins with a CR; typed lines that
// are no UTF-8.  Runs in memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/line_one_run.h"

namespace {

const std::string kPage = "/drive/work/p.html";
const std::string kJson = "/drive/work/r.json";

// A log of December 1996: a connect on each of the 1st, 10th, 20th and 31st.
std::string monthLog() {
  std::string log;
  for (const char* day : {"01", "10", "20", "31"}) log += std::string("12/") + day + "/96 10:00:00 CONNECT 2400\r\n";
  return log;
}

std::string pageOf(const std::string& log, std::vector<std::string> args) {
  args.insert(args.end(), {"--html", "p.html", "--json", "r.json"});
  const Outcome run = analyzeLineOne(log, args);
  EXPECT_EQ(run.status, 0) << run.err;
  return run.files.count(kPage) ? run.files.at(kPage) : "";
}

TEST(PageTexts, NameThePeriodAskedForInTheTitleTheHeaderAndTheSummary) {
  const struct {
    std::vector<std::string> period;
    std::string title;    // after "VeltoLA: line 1, "
    std::string header;   // after the log's own period
    std::string summary;  // the Period row's text
  } cases[] = {
      {{"--since", "1996-12-10", "--until", "1996-12-20"}, "1996-12-10 to 1996-12-20",
       ", the lines from 1996-12-10 to 1996-12-20, as VeltoLA",
       "1996-12-10 to 1996-12-20, as asked; the lines read: 1996-12-10 to 1996-12-20"},
      {{"--since", "1996-12-10"}, "from 1996-12-10", ", the lines from 1996-12-10 on, as VeltoLA",
       "from 1996-12-10, as asked; the lines read: 1996-12-10 to 1996-12-31"},
      {{"--until", "1996-12-10"}, "to 1996-12-10", ", the lines up to 1996-12-10, as VeltoLA",
       "to 1996-12-10, as asked; the lines read: 1996-12-01 to 1996-12-10"},
      {{"--since", "1997-01-01", "--until", "1997-01-31"}, "1997-01-01 to 1997-01-31",
       "; no line of the log lies from 1997-01-01 to 1997-01-31, as VeltoLA",
       "1997-01-01 to 1997-01-31, as asked; the lines read: none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    const std::string page = pageOf(monthLog(), c.period);
    EXPECT_NE(page.find("<title>VeltoLA: line 1, " + c.title + "</title>"), std::string::npos);
    EXPECT_NE(page.find(c.header), std::string::npos) << c.header;
    EXPECT_NE(page.find("<tr><th>Period</th><td></td><td>" + c.summary + "</td></tr>"), std::string::npos)
        << c.summary;
  }
  // Without a period the page is named by the log's own days.
  EXPECT_NE(pageOf(monthLog(), {}).find("<title>VeltoLA: line 1, 1996-12-01 to 1996-12-31</title>"),
            std::string::npos);
}

TEST(PageTexts, ARunOfASinceAloneIsARunOfAPeriodInTheTrends) {
  MemoryEnv env("/drive/work");
  env.addFile("/drive/work/VeltoLA.Cfg", sample::patternFile());
  env.addFile("/drive/Velto/LogFiles/Line1.Log", monthLog());
  for (int run = 0; run < 2; ++run) {
    std::string out;
    std::string err;
    Console console(out, err);
    const char* argv[] = {"VeltoLA", "--since", "1996-12-10", "--history", "h.jsonl", "--html", "p.html", "1", nullptr};
    ASSERT_EQ(analyzeLog(8, argv, console, env), 0) << err;
  }
  const std::string page(*env.contents(kPage));
  EXPECT_NE(page.find("by the last day of each: of the period it asked for"), std::string::npos);
}

TEST(PageTexts, SizesBetweenTenAndAHundredKeepOneDecimal) {
  const std::string log = "12/01/96 10:00:00 BBS session begins\r\n"
                          "12/01/96 10:00:01 a.zip (17000000 bytes apx. 9 min)\r\n"
                          "12/01/96 10:09:01 FIN: 17000000 bytes 9 min 0 sec, 31 cps\r\n";
  const std::string page = pageOf(log, {});
  EXPECT_NE(page.find(">16.2 MB</span>"), std::string::npos);
}

TEST(PageTexts, EachReportStandsUnderItsOwnAnchor) {
  const std::string page = pageOf(monthLog(), {});
  const struct {
    const char* id;
    const char* title;
  } reports[] = {{"report-connects", "CONNECTS-SUMMARY"},
                 {"report-bbs", "BBS-SESSIONS SUMMARY"},
                 {"report-mail", "MAIL SESSION SUMMARY"},
                 {"report-file", "FILE TRANSFER SUMMARY"},
                 {"report-excemption", "EXCEMPTION   SUMMARY"}};
  for (const auto& r : reports) {
    const std::size_t at = page.find(std::string("id=\"") + r.id + "\"");
    ASSERT_NE(at, std::string::npos) << r.id;
    const std::string section = page.substr(at, page.find("</section>", at) - at);
    EXPECT_NE(section.find(r.title), std::string::npos) << r.id;
  }
}

// A lead-in with a CR in it reads as the same bytes without it (reading
// drops every CR), and dates its line even after a line of another day
// whose date the cut keeps; a next line whose own time is none takes that
// day from it.
TEST(PageTexts, ALeadInWithACrDatesItsLine) {
  const std::string log = "12/01/96 10:00:00 CONNECT 9600\r\n"
                          "12/05/9\r6 10:00:00 CONNECT 2400\r\n"
                          "12/01/96 xx:xx:xx CONNECT 14400\r\n";
  const std::vector<std::string> args = {"--until", "1996-12-01", "--json", "r.json"};
  for (const LogReading& reading : {LogReading{}, LogReading{.periodBlock = 5},
                                    LogReading{.plainPeriod = true, .dating = Dating::plain, .mode = ScanMode::rowByRow}}) {
    const Outcome run = analyzeLineOne(log, args, reading);
    ASSERT_EQ(run.status, 0);
    const std::string& json = run.files.at(kJson);
    EXPECT_NE(json.find("\"9600\": 1,"), std::string::npos);
    EXPECT_NE(json.find("\"2400\": 0,"), std::string::npos);
    EXPECT_NE(json.find("\"14400\": 0,"), std::string::npos);
    EXPECT_NE(json.find("\"total\": 1,"), std::string::npos);
  }
}

// A typed line that is no UTF-8 (an overlong form, which the lead byte alone
// does not refuse) shows U+FFFD in the JSON and the page, never a NUL.
TEST(PageTexts, AnOverlongFormInATypedLineIsAReplacementCharacter) {
  const std::string line = "1\xE0\x80\x80";
  MemoryEnv env("/drive/work");
  env.addFile("/drive/work/VeltoLA.Cfg", sample::patternFile());
  env.addFile("/drive/Velto/LogFiles/Line" + line + ".Log", monthLog());
  std::string out;
  std::string err;
  {
    Console console(out, err);
    const char* argv[] = {"VeltoLA", "--html", "p.html", "--json", "r.json", line.c_str(), nullptr};
    ASSERT_EQ(analyzeLog(6, argv, console, env), 0) << err;
  }
  for (const std::string& file : {kJson, kPage}) {
    const std::string text(*env.contents(file));
    EXPECT_EQ(text.find('\0'), std::string::npos) << file;
    EXPECT_NE(text.find("1\xEF\xBF\xBD"), std::string::npos) << file;
  }
}

}  // namespace
