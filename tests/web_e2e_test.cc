// The web page and the JSON beside the reports, end to end: written after
// the five reports, whole or not at all, each failure with its own status.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "installation.h"

namespace {

namespace fs = std::filesystem;

// A small log: a public mail session with one transfer, named as a hostile
// log may name it.
std::string mailLog() {
  return logLine("Public mail session with 1:2/3") + "\r\n" + logLine("<b>&amp;\"x\" 5 bytes apx.") + "\r\n" +
         logLine("FIN: 5000 bytes 2 min 5 sec") + "\r\n";
}

TEST(WebFiles, AreWrittenAfterTheReportsWithoutChangingThem) {
  Installation installation;
  installation.writeLog("Line1.Log", mailLog());
  const RunResult plain = installation.analyze({"1"});
  const std::string reports = reportsAsShown(installation);
  const RunResult both = installation.analyze({"--json", "data.json", "--html", "page.html", "1"});
  EXPECT_EQ(both.status, 0);
  EXPECT_EQ(both.out, plain.out);
  EXPECT_EQ(both.err, "");
  EXPECT_EQ(reportsAsShown(installation), reports);
  const std::string page = installation.readWork("page.html");
  const std::string json = installation.readWork("data.json");
  EXPECT_EQ(page.rfind("<!DOCTYPE html>\n", 0), 0u);
  EXPECT_NE(page.find("&lt;b&gt;&amp;amp;&quot;x&quot;"), std::string::npos);  // the name as text
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  EXPECT_NE(json.find("\"mailBytes\": 5000,"), std::string::npos);
  EXPECT_NE(json.find("\"<b>&amp;\\\"x\\\"\""), std::string::npos);
  EXPECT_EQ(installation.workEntries(), (std::set<std::string>{"BBS.Txt", "Connects.Txt", "Excemption.Txt", "File.Txt",
                                                               "Mail.Txt", "VeltoLA.Cfg", "data.json", "page.html"}));
}

// A file that cannot be written ends the run with its status and message,
// after the reports; the page's failure leaves the JSON unwritten; the old
// file stays as it was, and nothing else is left.
TEST(WebFiles, EachFileThatCannotBeWrittenHasItsStatus) {
  Installation installation;
  installation.writeLog("Line1.Log", mailLog());
  fs::create_directory(installation.work() / "page.dir");
  const RunResult page = installation.analyze({"--html", "page.dir", "--json", "data.json", "1"});
  EXPECT_EQ(page.status, 108);
  EXPECT_EQ(firstLine(page.err), "***ERROR: Cannot open page.dir for write!***\n");
  if (!underWine()) {
    EXPECT_EQ(secondLine(page.err), "VeltoLA: " + (installation.work() / "page.dir").string() + ": Is a directory\n");
  }
  EXPECT_FALSE(fs::exists(installation.work() / "data.json"));
  EXPECT_TRUE(fs::exists(installation.work() / "Excemption.Txt"));

  const RunResult json = installation.analyze({"--html", "page.html", "--json", "no-such-dir/data.json", "1"});
  EXPECT_EQ(json.status, 109);
  EXPECT_EQ(firstLine(json.err), "***ERROR: Cannot open no-such-dir/data.json for write!***\n");
  if (!underWine()) {
    EXPECT_EQ(secondLine(json.err), "VeltoLA: " + (installation.work() / "no-such-dir" / "data.json").string() +
                                        ": No such file or directory - make the folder first: mkdir -p no-such-dir\n");
  }
  EXPECT_TRUE(fs::exists(installation.work() / "page.html"));

  // A report that fails comes first: neither file is written.
  fs::remove(installation.work() / "page.html");
  fs::remove(installation.work() / "Mail.Txt");
  fs::create_directory(installation.work() / "Mail.Txt");
  EXPECT_EQ(installation.analyze({"--html", "page.html", "1"}).status, 104);
  EXPECT_FALSE(fs::exists(installation.work() / "page.html"));
}

// (A full disk at the JSON, smaller than any report, is met in memory: the
// fault-injection tests fill the disk at every file written.)
TEST(WebFiles, AFullDiskKeepsTheOldPage) {
  if (underWine()) GTEST_SKIP() << "the file-size limit (RLIMIT_FSIZE, SIGXFSZ) is a POSIX host's";
  Installation installation;
  installation.writeLog("Line1.Log", mailLog());
  installation.writeWork("page.html", "the old page");
  installation.writeWork("data.json", "{\"old\": true}");
  ASSERT_EQ(installation.analyze({"1"}).status, 0);  // reports of full size, beneath the limit below
  const auto entries = installation.workEntries();
  RunOptions limited;
  limited.fileSizeLimit = 8000;  // above every report, below the page
  const RunResult page = installation.analyze({"--html", "page.html", "1"}, limited);
  EXPECT_EQ(page.status, 108);
  EXPECT_EQ(firstLine(page.err), "***ERROR: Cannot open page.html for write!***\n");
  EXPECT_EQ(installation.readWork("page.html"), "the old page");
  EXPECT_EQ(installation.readWork("data.json"), "{\"old\": true}");
  EXPECT_EQ(installation.workEntries(), entries);
}

}  // namespace

namespace {

// The reports of a period over two lines, named on the page, in the JSON
// and in the history, whose trends then place each run by its last day.
TEST(WebFiles, APeriodIsNamedOnThePageInTheJsonAndInTheHistory) {
  Installation installation;
  const std::string day27 = "12/27/96 10:00:00 " + std::string("Public mail session with 1:2/3") + "\r\n";
  const std::string day28 = "12/28/96 10:00:00 " + std::string("File request") + "\r\n";
  installation.writeLog("Line1.Log", day27 + day28);
  // Line 2's session has no date of its own: it is of the day before it.
  installation.writeLog("Line2.Log", day28 + "Public mail session with 1:2/3\r\n" + day27);
  const std::vector<std::string> period = {"--since", "1996-12-28", "--until", "1996-12-28", "--html", "page.html",
                                           "--json", "run.json", "--history", "h.jsonl", "1", "2"};
  ASSERT_EQ(installation.analyze(period).status, 0);
  const std::string json = installation.readWork("run.json");
  EXPECT_NE(json.find("  \"since\": \"1996-12-28\",\n  \"until\": \"1996-12-28\",\n"), std::string::npos) << json;
  EXPECT_NE(json.find("\"fileRequests\": 2,"), std::string::npos);
  EXPECT_NE(json.find("\"publicSessions\": 1,"), std::string::npos);
  EXPECT_NE(installation.readWork("h.jsonl").find("\"since\": \"1996-12-28\",\"until\": \"1996-12-28\","),
            std::string::npos);
  const std::string page = installation.readWork("page.html");
  EXPECT_NE(page.find("<h1>Lines 1+2: 1996-12-28</h1>"), std::string::npos);
  EXPECT_NE(page.find("<tr><th>Period</th><td></td><td>1996-12-28, as asked; the lines read: 1996-12-28"),
            std::string::npos);

  // A second run of the same days and one of the whole logs: three runs
  // drawn, the period's placed at its last day.
  ASSERT_EQ(installation.analyze(period).status, 0);
  ASSERT_EQ(installation.analyze({"--html", "page.html", "--history", "h.jsonl", "1", "2"}).status, 0);
  const std::string trends = installation.readWork("page.html");
  EXPECT_NE(trends.find("by the last day of each: of the period it asked for"), std::string::npos);
  // Three runs of one day, each labelled by its time too, and no two alike.
  const std::size_t desc = trends.find("id=\"trend-connects-desc\">");
  ASSERT_NE(desc, std::string::npos);
  const std::string labels = trends.substr(desc, trends.find("</desc>", desc) - desc);
  std::set<std::string> distinct;
  for (std::size_t at = labels.find("1996-12-28 "); at != std::string::npos; at = labels.find("1996-12-28 ", at + 1))
    distinct.insert(labels.substr(at, labels.find(": ", at) - at));
  EXPECT_EQ(distinct.size(), 3u) << labels;
  // Without a period the JSON says so.
  ASSERT_EQ(installation.analyze({"--json", "run.json", "1"}).status, 0);
  EXPECT_NE(installation.readWork("run.json").find("  \"since\": null,\n  \"until\": null,\n"), std::string::npos);
}

}  // namespace

namespace {

// One number format on the page: thousands grouped in the charts as in the
// summary, and a transfer time past a day in days, hours and minutes.
TEST(WebFiles, NumbersReadAlikeEverywhereOnThePage) {
  Installation installation;
  std::string log = logLine("Public mail session with 1:2/3") + "\r\n";
  for (int i = 0; i < 1200; ++i) log += logLine("File request") + "\r\n";
  log += logLine("x.zip 5 bytes apx.") + "\r\n" + logLine("FIN: 5000 bytes 20000 min 0 sec") + "\r\n";
  installation.writeLog("Line1.Log", log);
  ASSERT_EQ(installation.analyze({"--html", "page.html", "1"}).status, 0);
  const std::string page = installation.readWork("page.html");
  EXPECT_NE(page.find("<text class=\"number\" x=\"366\" y=\"138\">1,200</text>"), std::string::npos);
  EXPECT_NE(page.find(">1,200</td>"), std::string::npos);
  EXPECT_NE(page.find(" in 13 d 21 h 20 min</td>"), std::string::npos);
}

// The summary's parts add up to its total, and FAX sessions are sessions.
TEST(WebFiles, TheSummarysPartsAddUp) {
  Installation installation;
  std::string log;
  for (const char* message : {"CONNECT 2400", "CONNECT 2400", "CONNECT FAX", "CONNECT 99"})
    log += logLine(message) + "\r\n";
  installation.writeLog("Line1.Log", log);
  installation.writeLog("Line2.Log", log);
  ASSERT_EQ(installation.analyze({"--html", "page.html", "1", "2"}).status, 0);
  const std::string page = installation.readWork("page.html");
  EXPECT_NE(page.find("<th>Connects</th><td class=\"n\">8</td><td>4 at the listed rates, 2 FAX, 2 at other "
                      "rates</td>"),
            std::string::npos);
  // Each line's sessions: its one FAX session.
  EXPECT_NE(page.find("<td class=\"n\">4</td><td class=\"n\">1</td>"), std::string::npos);
}

}  // namespace

namespace {

// A mail session with transfers of the names given, each FIN line giving
// bytes and minutes.
std::string transfers(int count, const std::string& fin, const std::string& session = "Public mail session with 1:2/3") {
  std::string log = logLine(session) + "\r\n";
  for (int i = 0; i < count; ++i)
    log += logLine("file" + std::to_string(i) + ".zip 5 bytes apx.") + "\r\n" + logLine(fin) + "\r\n";
  return log;
}

// The page's own texts at their edges: units at 1,024 and 1,048,576 bytes,
// an hour, a table of exactly 20 files, a transfer the full table did not
// list, a run of one line, and each report's own anchor.
TEST(WebFiles, ThePagesTextsAtTheirEdges) {
  Installation installation;
  installation.writeLog("Line1.Log", transfers(1, "FIN: 1048576 bytes 60 min 0 sec"));
  installation.writeLog("Line2.Log", logLine("BBS session started") + "\r\n" + logLine("a.zip 5 bytes apx.") + "\r\n" +
                                         logLine("FIN: 1024 bytes 59 min 60 sec") + "\r\n");
  installation.writeLog("Line3.Log", transfers(20, "FIN: 10 bytes 0 min 1 sec"));
  installation.writeLog("Line4.Log", transfers(5001, "FIN: 2048 bytes 0 min 0 sec"));
  const auto page = [&](const std::string& line) {
    EXPECT_EQ(installation.analyze({"--html", "page.html", line}).status, 0);
    return installation.readWork("page.html");
  };
  const std::string mb = page("1");
  EXPECT_NE(mb.find("<span title=\"1,048,576 bytes\">1.0 MB</span> in 1 h 0 min</td>"), std::string::npos);
  EXPECT_EQ(mb.find("id=\"lines\""), std::string::npos);  // one line: no Lines table
  for (const char* anchor : {"report-connects", "report-bbs", "report-mail", "report-file", "report-excemption"})
    EXPECT_NE(mb.find(std::string("<section class=\"report\" id=\"") + anchor + "\">"), std::string::npos) << anchor;
  EXPECT_NE(page("2").find("<span title=\"1,024 bytes\">1.0 KB</span> in 1 h 0 min</td>"), std::string::npos);
  EXPECT_EQ(page("3").find("<details>"), std::string::npos);  // 20 files: none folded away
  EXPECT_NE(page("4").find("1 transfer is not listed; its <span title=\"2,048 bytes\">2.0 KB</span> are in the totals."),
            std::string::npos);
}

}  // namespace

namespace {

// Several lines: times carried once after the sum, the log size the sum of
// the logs', and the Lines table's sessions every session of a line.
TEST(WebFiles, SeveralLinesAreSummedAsTheRecordAdds) {
  Installation installation;
  installation.writeLog("Line1.Log", transfers(1, "FIN: 10 bytes 0 min 70 sec") + logLine("BBS session started") + "\r\n");
  installation.writeLog("Line2.Log", transfers(1, "FIN: 10 bytes 0 min -20 sec", "Unlisted mail session with 1:2/4"));
  ASSERT_EQ(installation.analyze({"--json", "run.json", "--html", "page.html", "1", "2"}).status, 0);
  const std::string json = installation.readWork("run.json");
  // +70 s and -20 s: 50 s, not 1 min 10 s and -20 s.
  EXPECT_NE(json.find("\"mailMinutes\": 0,\n    \"mailSeconds\": 50,"), std::string::npos) << json;
  const auto size = [&](const char* log) {
    return std::to_string(fs::file_size(installation.drive() / "Velto" / "LogFiles" / log));
  };
  const std::string total = std::to_string(std::stoull(size("Line1.Log")) + std::stoull(size("Line2.Log")));
  EXPECT_NE(json.find("\"logSize\": " + total + ",\n  \"period\""), std::string::npos) << total;
  // Line 1's sessions: its mail session and its BBS session.
  const std::string page = installation.readWork("page.html");
  const std::size_t row = page.find("<tr><th>1</th>");
  ASSERT_NE(row, std::string::npos);
  EXPECT_NE(page.substr(row, page.find("</tr>", row) - row).find("</td><td class=\"n\">2</td>"), std::string::npos);
}

}  // namespace

namespace {

// An overlong UTF-8 form in a typed line is no character: U+FFFD in the
// JSON, never the NUL it would spell.
TEST(WebFiles, AnOverlongFormInATypedLineIsNoCharacter) {
  if (underWine()) GTEST_SKIP() << "a file name of bytes that are no UTF-8";
  Installation installation;
  installation.writeLog("Line1\xC0\x80.Log", logLine("File request") + "\r\n");
  ASSERT_EQ(installation.analyze({"--json", "run.json", "1\xC0\x80"}).status, 0);
  const std::string json = installation.readWork("run.json");
  EXPECT_EQ(json.find('\0'), std::string::npos);
  EXPECT_NE(json.find("\"line\": \"1\xEF\xBF\xBD\xEF\xBF\xBD\""), std::string::npos) << json.substr(0, 200);
}

}  // namespace
