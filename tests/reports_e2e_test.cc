// End-to-end runs of VeltoLA's five reports: golden files, failures of each
// report file, and reruns.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "installation.h"

namespace {

namespace fs = std::filesystem;

// The tests write a line log into a fresh Installation, run the analyzer on that line and compare
// what it leaves in the work folder and on the console with golden texts. kReports is the shared
// table, and its order is the order in which a run must write the reports: the failure test splits
// the files into earlier, failing and later by index alone. The golden sets go with the logs,
// "events" with everyEventLog and "zero" with a log of no events, so a changed log needs a changed
// set.
struct ReportFile {
  const char* name;
  int failureStatus;
};
// The statuses skip 106, so each is stored beside its name and can't be computed from the index.
constexpr ReportFile kReports[] = {
    {"Connects.Txt", 102}, {"BBS.Txt", 103}, {"Mail.Txt", 104}, {"File.Txt", 105}, {"Excemption.Txt", 107}};

// A log with every kind of event: wide counts, long and mixed-case names,
// bytes past 4 GiB, times that carry.
std::string everyEventLog() {
  std::vector<std::string> lines;
  // Ten thousand equal lines bring one count to five digits, which tests the padding of its
  // column.
  for (int i = 0; i < 10000; ++i) lines.push_back("CONNECT 2400");
  // One FIN of 3000000000 bytes still fits in 32 unsigned bits, but two make 6000000000, past
  // 4294967296. Their times, 100 min 67 sec and 24 min 0 sec, add up to 2 h 5 min 7 sec, so both
  // seconds and minutes carry. NNTPPOST comes twice and NNTP once: the shorter name begins the
  // longer, and unequal counts show a mix-up.
  for (const char* line : {"CONNECT 14400/ARQ", "CONNECT 14400/ARQ/V42BIS", "CONNECT 33600", "CONNECT FAX",
                           "CONNECT 115200", "CONNECT 112500", "CONNECT 300", "CONNECT 64000",
                           "RING", "VeltoBASE online", "New caller", "BBS session started for Joe",
                           "ThisIsAVeryLongBbsFileNameOf35Chars 100 bytes apx.",
                           "FIN: 3000000000 bytes 100 min 67 sec", "ReadMe.TXT 12 bytes apx.",
                           "FIN: 3000000000 bytes 24 min 0 sec", "Lost carrier",
                           "***EMSI Mailer Session", "Public mail session", "MAIL.PKT 5 bytes apx.",
                           "FIN: 5 bytes 3 min 40 sec", "\x8E" "rger.ZIP 1 bytes apx.", "FIN: 1 bytes 0 min 5 sec",
                           "File request", "Protected mail session", "Unlisted mail session", "Unlisted mail session",
                           "Calling 5551234", "Calling 5551235", "Mailer exception", "Mailer exception",
                           "Mailer exception", "Mailer exception",
                           "++++++++++++ Logged Exception In NNTPPOST ++++++++++++",
                           "++++++++++++ Logged Exception In NNTPPOST ++++++++++++",
                           "++++++++++++ Logged Exception In NNTP ++++++++++++", "VeltoBASE offline"})
    lines.push_back(line);
  std::string log;
  for (const std::string& line : lines) log += logLine(line) + "\r\n";
  return log;
}

// EXPECT_EQ doesn't stop at a mismatch, so one run tells about all five files; the message names
// the set and the report.
void expectGoldenReports(const Installation& installation, const std::string& set) {
  for (const ReportFile& report : kReports)
    EXPECT_EQ(installation.readWork(report.name), goldenReport(set, report.name)) << set << "/" << report.name;
}

TEST(Reports, MatchTheGoldenFilesOnConsoleAndDisk) {
  const std::pair<const char*, std::string> cases[] = {
      {"zero", logLine("nothing here") + "\r\n"},  // all counters zero
      {"events", everyEventLog()},
  };
  for (const auto& [set, log] : cases) {
    // A new installation for each case keeps the files of the "zero" run from standing in for
    // those of "events".
    Installation installation;
    // The rerun test compares a Line1.Log run with the same "events" set, so the reports must not
    // depend on the line's number.
    installation.writeLog("Line4.Log", log);
    const RunResult run = installation.analyze({"4"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    expectGoldenReports(installation, set);
    // The expected console text is built from the files on disk, which were just held against the
    // golden set.
    EXPECT_EQ(reportsPart(run.out), reportsAsShown(installation));
  }
}

TEST(Reports, OnlyTheExcemptionLabelsDifferBetweenConsoleAndFile) {
  Installation installation;
  installation.writeLog("Line1.Log", "");
  const RunResult run = installation.analyze({"1"});
  const std::string shown = reportsPart(run.out);
  // The console has the plural and the file the singular, with one more space of padding so that
  // the frame stays aligned. Searching for the four rows as one block also fixes the two blank
  // rows between the labels.
  const std::string excemption = cp437("│    Mailer Excemptions           =              0                         │\n"
                                       "│                                                                          │\n"
                                       "│                                                                          │\n"
                                       "│    NNTP Excemptions                                                      │\n");
  EXPECT_NE(shown.find(excemption), std::string::npos);
  const std::string stored = installation.readWork("Excemption.Txt");
  EXPECT_NE(stored.find(cp437("│    Mailer Excemption            =              0                         │\r\n")),
            std::string::npos);
  EXPECT_NE(stored.find(cp437("│    NNTP Excemption                                                       │\r\n")),
            std::string::npos);
}

TEST(Reports, ASecondRunRewritesEveryFileWithTheSameBytes) {
  Installation installation;
  installation.writeLog("Line1.Log", everyEventLog());
  // The filler is there to catch a rewrite that doesn't cut the old file: a tail of o's would
  // remain after the report.
  for (const ReportFile& report : kReports) installation.writeWork(report.name, std::string(100000, 'o'));
  const RunResult first = installation.analyze({"1"});
  std::vector<std::string> files;
  for (const ReportFile& report : kReports) files.push_back(installation.readWork(report.name));
  const RunResult second = installation.analyze({"1"});
  EXPECT_EQ(first.out, second.out);
  for (std::size_t i = 0; i < std::size(kReports); ++i) {
    EXPECT_EQ(installation.readWork(kReports[i].name), files[i]);
    // The first run's bytes are held against the golden set, the second's against the first's, so
    // both runs are covered.
    EXPECT_EQ(files[i], goldenReport("events", kReports[i].name));
  }
}

// A report file that cannot be opened, or opens but cannot be written, stops
// the run at that report: the earlier files are complete, the later ones are
// not touched.
TEST(Reports, EachReportFileFailureStopsTheRunWithItsStatus) {
  enum class Obstacle { directory, fullDisk };
  for (Obstacle obstacle : {Obstacle::directory, Obstacle::fullDisk}) {
    // /dev/full opens normally and fails each write with "no space"; a host without it still runs
    // the directory case.
    if (obstacle == Obstacle::fullDisk && !fs::exists("/dev/full")) continue;
    for (std::size_t failing = 0; failing < std::size(kReports); ++failing) {
      Installation installation;
      installation.writeLog("Line1.Log", logLine("nothing here") + "\r\n");
      const ReportFile& report = kReports[failing];
      // Later files get known content beforehand, so that a run going on too far would be seen to
      // replace it.
      for (std::size_t later = failing + 1; later < std::size(kReports); ++later)
        installation.writeWork(kReports[later].name, "old");
      if (obstacle == Obstacle::directory)
        fs::create_directory(installation.work() / report.name);
      else
        fs::create_symlink("/dev/full", installation.work() / report.name);

      const RunResult run = installation.analyze({"1"});
      SCOPED_TRACE(report.name);
      EXPECT_EQ(run.status, report.failureStatus);
      // Both obstacles must give the same first line, even though /dev/full does open.
      EXPECT_EQ(firstLine(run.err), std::string("***ERROR: Cannot open ") + report.name + " for write!***\n");
      std::string shownReports;
      // The bound includes the failing report, since it is shown on the console although its file
      // fails. With failing = 2, the console holds Connects, BBS and Mail, the first two files are
      // complete, and File.Txt and Excemption.Txt still read "old".
      for (std::size_t i = 0; i <= failing; ++i) shownReports += asShown(goldenReport("zero", kReports[i].name));
      EXPECT_EQ(reportsPart(run.out), shownReports);
      for (std::size_t i = 0; i < failing; ++i)
        EXPECT_EQ(installation.readWork(kReports[i].name), goldenReport("zero", kReports[i].name));
      for (std::size_t later = failing + 1; later < std::size(kReports); ++later)
        EXPECT_EQ(installation.readWork(kReports[later].name), "old");
    }
  }
}

}  // namespace
