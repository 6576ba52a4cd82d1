// End-to-end runs of VeltoLA: command line, failures, the scan table, the
// session kinds, transfers and the reading of the log.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>

#include <filesystem>
#include <string>

#include "installation.h"

namespace {

// The tests compare this text whole with standard output, so every space, line feed and spelling
// in it counts. kHelp begins with the same string, so a change here moves what both a refused
// command line and --help must print.
const std::string kUsage =
    "VeltoLA Usage is:\n"
    "        VeltoLA.Exe x \n"
    "                    ^ Should be the line you want processed.\n\n\n"
    "x can be any number between 0 and 17.\n"
    "17 is reservered for system wide anaylizing!\n\n"
    "Example:\n"
    "VeltoLA 1\n"
    "This would analyze Line 1's log file.\n\n"
    "     However if you would like to scan all of your lines at once\n"
    "to have one massive report,  go to your \\Velto\\LogFiles directory and type:\n\n"
    "Copy LineA.Log + LineB.Log + LineC.Log + LineD.log /A Line17.Log\n\n"
    "Where A,B,C are the Lines NUMBERS to anaylize.\n";

// The answer to --help: the usage text, then the options and statuses.
const std::string kHelp = kUsage +
                          "\n"
                          "Usage: VeltoLA [--since DAY] [--until DAY] [--html FILE] [--json FILE] [--history FILE]\n"
                          "               LINE [LINE...] | --all\n"
                          "  --since DAY  report only the lines of DAY and after (DAY: YYYY-MM-DD,\n"
                          "               YYYY-MM, today or yesterday)\n"
                          "  --until DAY  report only the lines of DAY and before; a line without a\n"
                          "               date of its own has the day of the last dated line before it\n"
                          "  --html FILE  also write the reports and their charts as a web page\n"
                          "  --json FILE  also write the counters and file names as JSON\n"
                          "  --history FILE  also keep the run in a history, drawn on the page\n"
                          "  --all        every line from 0 to 16 whose log is there\n"
                          "Exit status: 0 complete, 255 wrong command line, 1 out of memory,\n"
                          "  100 VeltoLA.Cfg, 101 the log, 102 to 105 and 107 the reports,\n"
                          "  108 the --html file, 109 the --json file, 110 the --history file.\n";

// Backspaces that take the cursor back over n characters of progress text, so that the next
// message is drawn in the same place.
std::string bs(std::size_t n) { return std::string(n, '\b'); }

// Progress text of one scan-table row.
std::string shown(const std::string& message) { return message + bs(message.size()); }
// Unlike shown(), an alarm ends with a line feed and takes nothing back: the message stays on the
// screen, with two bells on either side.
std::string alarm(const std::string& message) { return "\a\a" + message + "\a\a\n"; }
// 13 is the length of "Connect Found", so this is the same string as shown("Connect Found").
const std::string kConnect = "Connect Found" + bs(13);
// The 20 backspaces match "File Transfer Found:" alone. They come after the line feed that ends
// the orphan's message, so they do not take back the rest of it.
const std::string kOrphan = "File Transfer Found:Orphaned File Found!\n" + bs(20);
// The session kind is taken back first and the heading after it: " =>Mail<= " has 10 characters
// and "File Transfer Found:" has 20. The BBS form below differs by one, as " =>BBS<= " has 9.
const std::string kMailTransfer = "File Transfer Found: =>Mail<= " + bs(10) + bs(20);
const std::string kBbsTransfer = "File Transfer Found: =>BBS<= " + bs(9) + bs(20);

// A complete run's stdout: the prelude, the scan's messages, then the
// reports exactly as the files hold them.
void expectCompleteRun(const Installation& installation, const RunResult& run, const std::string& arg,
                       const std::string& scanMessages) {
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // Compared whole, so a message too many or too few, or one out of order, fails the test. A log
  // line that should match nothing is tested by leaving its message out of scanMessages.
  EXPECT_EQ(beforeReports(run.out), scanPrelude(arg) + scanMessages);
  const std::string reports = reportsAsShown(installation);
  // Without this check, a run that wrote nothing would pass the next comparison with two empty
  // strings.
  EXPECT_FALSE(reports.empty());
  EXPECT_EQ(reportsPart(run.out), reports);
}

TEST(AnalyzerCommandLine, AnswersHelpAndVersionAndTouchesNoFile) {
  // VELTO_VERSION is joined to the literals beside it, so the build must define it as a quoted
  // string.
  const std::pair<std::string, std::string> requests[] = {
      {"--help", kHelp}, {"-h", kHelp}, {"--version", "VeltoLA " VELTO_VERSION "\n"}};
  // One installation serves all four runs and gets no log, so the check of the working directory
  // at the end covers every one of them.
  Installation installation;
  for (const auto& [word, shown] : requests) {
    const RunResult run = installation.analyze({word});
    EXPECT_EQ(run.out, shown) << word;
    EXPECT_EQ(run.err, "") << word;
    EXPECT_EQ(run.status, 0) << word;
  }
  // A word beginning "-" is a line number as before: -h1 reads as 0.
  const RunResult other = installation.analyze({"-h1"});
  // Status 101 with the word inside the log's name shows that -h1 went through as a line. Had it
  // been refused as an option, the status would be 255.
  EXPECT_EQ(other.status, 101);
  EXPECT_EQ(firstLine(other.err), "***ERROR: Cannot open \\Velto\\LogFiles\\Line-h1.Log for read!***\n");
  EXPECT_EQ(installation.workEntries(), std::set<std::string>({"VeltoLA.Cfg"}));
}

TEST(AnalyzerCommandLine, RefusesAWrongCommandLineWithTheUsageText) {
  // The err member holds just the reason. The loop below adds the program's name before it and the
  // pointer to --help after it, so a new row gives neither.
  struct Wrong {
    std::vector<std::string> args;
    std::string err;  // why, as the line on the error stream says
  };
  // Where a row breaks more than one rule, it also fixes which one is reported: a second --all is
  // "given twice", not a line after --all, and --help with a word after it is an unknown option,
  // since help is answered when it stands alone. The number of twenty nines is larger than a
  // 64-bit integer holds, so it must be refused as out of range and not wrap round to a line that
  // exists.
  const Wrong wrong[] = {
      {{}, "no line given"},
      {{"1", "1"}, "1: given twice"},
      {{"1", "18"}, "18: no such line (0 to 17)"},
      {{"18"}, "18: no such line (0 to 17)"},
      {{"--all", "1"}, "--all: no line may follow it"},
      {{"-1"}, "-1: no such line (0 to 17)"},
      {{"99999999999999999999"}, "99999999999999999999: no such line (0 to 17)"},
      {{"1/"}, "1/: a line holds no / or \\"},
      {{"..\\1"}, "..\\1: a line holds no / or \\"},
      {{"../../etc/x"}, "../../etc/x: a line holds no / or \\"},
      {{"+18"}, "+18: no such line (0 to 17)"},
      // The files beside the reports: each option once, with its file, before the line.
      {{"--html", "page.html"}, "no line given"},
      {{"--html", "a", "1", "1"}, "1: given twice"},
      {{"1", "--html", "page.html"}, "--html: options come before the lines"},
      {{"1", "--bogus"}, "--bogus: no such option"},
      {{"--all", "--all"}, "--all: given twice"},
      {{"--html"}, "--html: no file named after it"},
      {{"--json"}, "--json: no file named after it"},
      {{"--html", "a", "--json"}, "--json: no file named after it"},
      {{"--html", "a", "--html", "b", "1"}, "--html: given twice"},
      {{"--json", "a", "--json", "b", "1"}, "--json: given twice"},
      // A word beginning "--" that is no option is no line.
      {{"--jsonx", "a", "1"}, "--jsonx: no such option"},
      {{"--jsno", "run.json", "1"}, "--jsno: no such option"},
      {{"--verbose"}, "--verbose: no such option"},
      {{"--help", "1"}, "--help: no such option"},
      {{"--helpx"}, "--helpx: no such option"},
      {{"--"}, "--: no such option"},
      // The days of a period.
      {{"--since", "1996-13-01", "1"}, "--since 1996-13-01: no such day"},
      {{"--until", "1996-02-30", "1"}, "--until 1996-02-30: no such day"},
      {{"--since", "96-12-01", "1"}, "--since 96-12-01: 96-12-01 is no day: give YYYY-MM-DD, YYYY-MM, today or yesterday"},
      {{"--until", "", "1"}, "--until : an empty word is no day: give YYYY-MM-DD, YYYY-MM, today or yesterday"},
      {{"--since", "1996-12-281", "1"}, "--since 1996-12-281: 1996-12-281 is no day: give YYYY-MM-DD, YYYY-MM, today or yesterday"},
      // A line taken as an option's word: the message says so.
      {{"--since", "1"}, "--since 1: 1 is no day: give YYYY-MM-DD, YYYY-MM, today or yesterday"},
      {{"--json", "1"}, "--json 1: no line given; 1 was taken as the JSON's file"},
      {{"--html", "2"}, "--html 2: no line given; 2 was taken as the page's file"},
      {{"--history", "17"}, "--history 17: no line given; 17 was taken as the history's file"},
      // Standard output takes one file, and no history.
      {{"--html", "-", "--json", "-", "1"}, "--json -: standard output takes one file, and --html has it"},
      {{"--history", "-", "1"}, "--history -: a history is a file of its own: name one"},
      {{"--since"}, "--since: no day named after it"},
      {{"--since", "1996-12", "--since", "1996-12", "1"}, "--since: given twice"},
      {{"--since", "1997-01-01", "--until", "1996-12", "1"}, "--since 1997-01-01: after --until 1996-12"},
      {{"1", "--until", "today"}, "--until: options come before the lines"},
  };
  Installation installation;
  installation.writeLog("Line1.Log", "");
  for (const Wrong& w : wrong) {
    const RunResult run = installation.analyze(w.args);
    // The row without arguments needs a label of its own, because front() on an empty vector is
    // undefined.
    const std::string context = w.args.empty() ? "(none)" : w.args.front() + " ...";
    // The usage text goes to standard output and the reason to the error stream, so the two are
    // checked apart.
    EXPECT_EQ(run.out, kUsage) << context;
    EXPECT_EQ(run.err, "VeltoLA: " + w.err + " - VeltoLA --help lists the options\n") << context;
    EXPECT_EQ(run.status, 255) << context;
  }
  // Checked once after all the rows: no refused run may leave a report, or a file named by an
  // option, such as "a" or page.html.
  EXPECT_EQ(installation.workEntries(), std::set<std::string>({"VeltoLA.Cfg"}));
}

TEST(AnalyzerCommandLine, TakesTheArgumentAsTypedIntoTheLogName) {
  Installation installation;
  // Of the five logs, this one alone has a line to find. "New User Found" for 05 and silence for 5
  // therefore show that the argument is not turned into a number and back before it is put into
  // the log's name.
  installation.writeLog("Line05.Log", logLine("New caller") + "\n");
  installation.writeLog("Line5.Log", "");
  installation.writeLog("Lineabc.Log", "");
  installation.writeLog("Line 17.Log", "");
  installation.writeLog("Line000000000000000000000000000017.Log", "");

  expectCompleteRun(installation, installation.analyze({"05"}), "05", shown("New User Found"));
  expectCompleteRun(installation, installation.analyze({"5"}), "5", "");
  expectCompleteRun(installation, installation.analyze({"abc"}), "abc", "");
  expectCompleteRun(installation, installation.analyze({" 17"}), " 17", "");
  // Leading zeros do not put a number out of range: this one still counts as 17, yet the log
  // opened is the one with all the zeros in its name.
  expectCompleteRun(installation, installation.analyze({"000000000000000000000000000017"}),
                    "000000000000000000000000000017", "");
}

TEST(AnalyzerFailures, EachFailureHasItsMessageAndStatus) {
  // The output before a failure is a prefix of a normal run's prelude. A pattern file that fails
  // stops the run before the log is announced; a log that fails stops it after that announcement
  // but before the "Culminating" line.
  const std::string prelude = scanPrelude("3");
  const std::string beforeLog = prelude.substr(0, prelude.find(cp437("■ Attaching stream and opening:")));
  const std::string beforeScan = prelude.substr(0, prelude.find(cp437("■ Culminating")));
  const std::string patternError = "***ERROR: Cannot open VeltoLA.Cfg for read!***\n";
  const std::string logError = "***ERROR: Cannot open \\Velto\\LogFiles\\Line3.Log for read!***\n";

  namespace fs = std::filesystem;
  struct Failure {
    const char* what;
    // A plain function pointer, so the lambdas in the table can capture nothing and must get every
    // path from the installation they are given.
    void (*arrange)(const Installation&);
    // The two references are bound to the strings declared above, which therefore have to stay in
    // scope for as long as the table is used.
    const std::string& out;
    const std::string& err;
    int status;
    std::set<std::string> workEntries;  // what the working directory holds afterwards
    // The line after the message: the host file, relative to the drive, its
    // reason and hint.
    std::string file;
    // DRIVE stands for the path of the drive, which is not known until the loop has made the row's
    // installation. A row with an empty file and reason takes the last branch below, where the
    // hint names the working directory instead.
    std::string why;
  };
  const Failure failures[] = {
      {"no pattern file",
       [](const Installation& i) {
         // The log is written as well, so the missing pattern file is the one thing that can stop
         // this run.
         fs::remove(i.work() / "VeltoLA.Cfg");
         i.writeLog("Line3.Log", "");
       },
       beforeLog, patternError, 100, {}, "work/VeltoLA.Cfg",
       "No such file or directory - run VeltoLACFG LANGUAGE-FILE in this directory first: it makes the pattern file"},
      {"a pattern file that is a directory",
       [](const Installation& i) {
         fs::remove(i.work() / "VeltoLA.Cfg");
         fs::create_directory(i.work() / "VeltoLA.Cfg");
         i.writeLog("Line3.Log", "");
       },
       beforeLog, patternError, 100, {"VeltoLA.Cfg"}, "work/VeltoLA.Cfg", "Is a directory"},
      {"no log", [](const Installation&) {}, beforeScan, logError, 101, {"VeltoLA.Cfg"}, "Velto/LogFiles/Line3.Log",
       "No such file or directory - no Line3.Log in DRIVE/Velto/LogFiles"},
      {"no LogFiles", [](const Installation& i) { fs::remove_all(i.drive() / "Velto" / "LogFiles"); }, beforeScan,
       logError, 101, {"VeltoLA.Cfg"}, "Velto/LogFiles/Line3.Log",
       "No such file or directory - no LogFiles in DRIVE/Velto"},
      {"no drive", [](const Installation& i) { fs::remove_all(i.drive() / "Velto"); }, beforeScan, logError, 101,
       {"VeltoLA.Cfg"}, "", ""},
      {"a log that is a directory",
       [](const Installation& i) { fs::create_directories(i.drive() / "Velto" / "LogFiles" / "Line3.Log"); },
       beforeScan, logError, 101, {"VeltoLA.Cfg"}, "Velto/LogFiles/Line3.Log", "Is a directory"},
  };
  for (const Failure& failure : failures) {
    SCOPED_TRACE(failure.what);
    // A new installation for each row, because the arrangements delete files and folders that the
    // next row needs.
    Installation installation;
    failure.arrange(installation);
    const RunResult run = installation.analyze({"3"});
    EXPECT_EQ(run.out, failure.out);
    EXPECT_EQ(firstLine(run.err), failure.err);
    // Three ways to check the second line. On a POSIX host with a file named, it is compared
    // whole. Under Wine, the rows whose hint names the drive have just the end of the line
    // compared, since the system's own wording differs. The row without a drive is checked by its
    // hint, on POSIX alone. A Wine run of any other row has its first line checked but not its
    // second.
    if (!underWine() && !failure.file.empty()) {
      const std::string drive = installation.drive().string();
      std::string why = failure.why;
      // The 5 is the length of "DRIVE". The word is found at most once in a row's reason, so one
      // replacement is enough.
      if (const std::size_t at = why.find("DRIVE"); at != std::string::npos) why.replace(at, 5, drive);
      EXPECT_EQ(secondLine(run.err), "VeltoLA: " + drive + "/" + failure.file + ": " + why + "\n");
    } else if (underWine() && failure.why.find(" - no ") != std::string::npos &&
               failure.why.find("DRIVE") != std::string::npos) {
      // Windows gives the same hint, of the drive letter Wine maps the
      // drive to.
      std::string hint = failure.why.substr(failure.why.find(" - no "));
      // For the missing log, " - no Line3.Log in DRIVE/Velto/LogFiles" becomes " - no Line3.Log in
      // V:/Velto/LogFiles" here, and the next step turns its slashes into backslashes.
      hint.replace(hint.find("DRIVE"), 5, "V:");
      std::replace(hint.begin(), hint.end(), '/', '\\');
      EXPECT_TRUE(secondLine(run.err).ends_with(hint + "\n")) << secondLine(run.err);
    } else if (!underWine()) {
      // No Velto above the working directory: the walk ends at the root.
      EXPECT_TRUE(secondLine(run.err).ends_with(" - no Velto folder in " + installation.work().string() +
                                                " or above it\n"))
          << secondLine(run.err);
    }
    EXPECT_EQ(run.status, failure.status);
    EXPECT_EQ(installation.workEntries(), failure.workEntries);
  }
}

TEST(AnalyzerHostPaths, FindsTheDriveUpwardAndNamesInAnyCase) {
  if (underWine()) GTEST_SKIP() << "Windows opens the path as it stands; its file system picks among names in any case";
  Installation installation;
  // The log under names of another letter case, the run from deep inside the drive.
  std::filesystem::rename(installation.drive() / "Velto", installation.drive() / "VELTO");
  // The parent folder already has its new name, so both paths of this rename have to go through
  // VELTO.
  std::filesystem::rename(installation.drive() / "VELTO" / "LogFiles", installation.drive() / "VELTO" / "logfiles");
  const std::filesystem::path logs = installation.drive() / "VELTO" / "logfiles";
  // On a file system that tells case apart these are two files, and neither has the exact name
  // Line2.Log. Capitals sort before small letters, so LINE2.LOG has to be the one read. The other
  // holds a RING, so reading it would show a different message.
  std::ofstream(logs / "LINE2.LOG") << logLine("Lost carrier") << "\n";
  std::ofstream(logs / "line2.log") << logLine("RING") << "\n";  // sorts after LINE2.LOG
  const std::filesystem::path deep = installation.work() / "a" / "b";
  std::filesystem::create_directories(deep);
  std::filesystem::rename(installation.work() / "VeltoLA.Cfg", deep / "veltola.CFG");

  // Started through runProgram and not analyze(), because the run has to begin in the deep folder:
  // the program finds the pattern file there and must walk up to reach the drive.
  const RunResult run = runProgram(VELTO_LA_PATH, {"2"}, deep);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(beforeReports(run.out), scanPrelude("2") + shown("LOST CARRIER Found"));

  // The exact name wins over other cases.
  std::ofstream(logs / "Line2.Log") << logLine("New caller") << "\n";
  // Slot 1 is the pattern behind "New User Found". The shorter word still matches the "New caller"
  // line of the log just written.
  std::vector<std::string> patterns = kTestPatterns;
  patterns[1] = "caller";
  std::ofstream(deep / "VeltoLA.Cfg") << patternFile(patterns);
  const RunResult exact = runProgram(VELTO_LA_PATH, {"2"}, deep);
  EXPECT_EQ(beforeReports(exact.out), scanPrelude("2") + shown("New User Found"));

  // An entry of the exact name is taken even when it is a link to nothing:
  // the file that cannot be opened is reported, not another one read.
  std::filesystem::remove(logs / "Line2.Log");
  // LINE2.LOG and line2.log are still there and readable. Falling back to one of them would end
  // with status 0, so 101 shows that the exact name was kept to.
  std::filesystem::create_symlink(logs / "gone", logs / "Line2.Log");
  const RunResult dangling = runProgram(VELTO_LA_PATH, {"2"}, deep);
  EXPECT_EQ(firstLine(dangling.err), "***ERROR: Cannot open \\Velto\\LogFiles\\Line2.Log for read!***\n");
  EXPECT_EQ(dangling.status, 101);
  // The rename frees the exact name for the dangling link and leaves a readable pattern file under
  // another case. The log is still a dangling link too, so status 100 in place of 101 also shows
  // that the patterns are opened before the log.
  std::filesystem::rename(deep / "VeltoLA.Cfg", deep / "VELTOLA.CFG");
  std::filesystem::create_symlink(deep / "gone", deep / "VeltoLA.Cfg");
  const RunResult danglingPatterns = runProgram(VELTO_LA_PATH, {"2"}, deep);
  EXPECT_EQ(firstLine(danglingPatterns.err), "***ERROR: Cannot open VeltoLA.Cfg for read!***\n");
  EXPECT_EQ(danglingPatterns.status, 100);
}

TEST(AnalyzerScan, EveryRowShowsItsMessageAndCountsItsEvent) {
  Installation installation;
  std::string log;
  // The messages stand in the order of the output expected below. "nothing to see" matches no row
  // and must show nothing. The file line comes last, after mail sessions, so its transfer counts
  // as mail.
  for (const char* message : {"CONNECT 2400", "New caller", "BBS session started", "Lost carrier",
                              "Mailer exception", "++++++++++++ Logged Exception In NNTP ++++++++++++",
                              "++++++++++++ Logged Exception In NNTPPOST ++++++++++++", "VeltoBASE online",
                              "VeltoBASE offline", "Protected mail session", "Public mail session",
                              "Unlisted mail session", "File request", "RING", "***EMSI Mailer Session",
                              "Calling 5551234", "nothing to see", "file.zip 10 bytes apx."})
    log += logLine(message) + "\r\n";
  // Read as the line that completes file.zip and not looked up in the table, so it shows no
  // message of its own. It gives the mail report its 10 bytes.
  log += logLine("FIN: 10 bytes 0 min 5 sec") + "\r\n";
  installation.writeLog("Line1.Log", log);

  const RunResult run = installation.analyze({"1"});
  expectCompleteRun(installation, run, "1",
                    kConnect + shown("New User Found") + shown("BBS Session Found") + shown("LOST CARRIER Found") +
                        alarm("Mailer EXCEMPTION Found") + alarm("NNTP EXCEMPTION Found") +
                        alarm("NNTPPOST EXCEMPTION Found") + shown("VeltoBASE Online Found") +
                        shown("VeltoBASE Offline Found") + shown("Password Session Found") +
                        shown("Public Session Found") + shown("Unlisted Session Found") +
                        shown("File Request Found") + shown("Answering Ring Found") +
                        shown("Wazoo Session Found") + shown("Calling Out Found") + kMailTransfer);
  const std::string connects = installation.readWork("Connects.Txt");
  EXPECT_EQ(reportValue(connects, "│                  2400   ="), "1");
  EXPECT_EQ(reportValue(connects, "│Total Number Of Dial Outs Attempted ="), "1");
  EXPECT_EQ(reportValue(connects, "│ Total BBS  Sessions    ="), "1");
  // One protected, one public and one unlisted session make the 3. The file request and the EMSI
  // line show their messages but add nothing to this total.
  EXPECT_EQ(reportValue(connects, "│ Total MAIL Sessions    ="), "3");
  EXPECT_EQ(reportValue(connects, "│         File Request   ="), "1");
  EXPECT_EQ(reportValue(connects, "│         Protected Sessions ="), "1");
  EXPECT_EQ(reportValue(connects, "│         Public    Sessions ="), "1");
  EXPECT_EQ(reportValue(connects, "│         Unlisted  Sessions ="), "1");
  const std::string excemptions = installation.readWork("Excemption.Txt");
  EXPECT_EQ(reportValue(excemptions, "│    Mailer Excemption            ="), "1");
  EXPECT_EQ(reportValue(excemptions, "│                        NNTP     ="), "1");
  EXPECT_EQ(reportValue(excemptions, "│                        NNTPPOST ="), "1");
  EXPECT_EQ(reportValue(installation.readWork("Mail.Txt"), "│    Mail Bytes Transferred       ="), "10");
}

TEST(AnalyzerScan, TheFirstRowThatMatchesTakesTheLine) {
  Installation installation;
  installation.writeLog("Line1.Log",
                        logLine("CONNECT 9600 file.zip 5 bytes apx.") + "\n" +       // connect, not transfer
                            logLine("New caller in a Public mail session") + "\n" +  // new user only
                            logLine("file.zip 5 bytes apx.") + "\n" +                // so still an orphan
                            logLine("a CONNECT 9600 RING") + "\n" +                  // connect row, not counted
                            logLine("Lost carrier, then RING") + "\n");
  const RunResult run = installation.analyze({"1"});
  // Five lines give four messages. "a CONNECT 9600 RING" is claimed by the connect row, which
  // shows nothing for it, and having been claimed it cannot reach the ring row either. The rate
  // below stays at 1 for the same reason.
  expectCompleteRun(installation, run, "1", kConnect + shown("New User Found") + kOrphan + shown("LOST CARRIER Found"));
  const std::string connects = installation.readWork("Connects.Txt");
  EXPECT_EQ(reportValue(connects, "│                  9600   ="), "1");
  EXPECT_EQ(reportValue(connects, "│ Total MAIL Sessions    ="), "0");
}

TEST(AnalyzerScan, TransfersGoToTheKindOfTheLastSessionLine) {
  Installation installation;
  installation.writeLog("Line1.Log",
                        logLine("orphan.txt 1 bytes apx.") + "\n" +
                            logLine("RING") + "\n" +  // classified: the orphan read no line
                            logLine("BBS session started") + "\n" +
                            logLine("Lost carrier") + "\n" +  // changes no session kind
                            logLine("BbsFile.ZIP 100 bytes apx.") + "\n" +
                            logLine("FIN: 100 bytes 1 min 30 sec") + "\n" +
                            logLine("Public mail session") + "\n" +
                            logLine("Mail.Pkt 50 bytes apx.") + "\n" +
                            logLine("CONNECT 2400") + "\n" +  // consumed as the FIN line: not counted
                            logLine("Two.Pkt 50 bytes apx.") + "\n" +
                            logLine("Three.Pkt 50 bytes apx.") + "\n" +  // the line after Two: lost
                            logLine("Four.Pkt 7 bytes apx.") + "\n" +
                            logLine("FIN: 7 bytes 2 min 45 sec") + "\n" +
                            logLine("Last.Pkt 1 bytes apx."));  // last line: its read meets the end
  const RunResult run = installation.analyze({"1"});
  // Every transfer but an orphan takes the next line as its FIN line, whatever that line holds. So
  // Mail.Pkt swallows the CONNECT and Two.Pkt swallows Three.Pkt, neither of which shows a
  // message, and the four mail transfers are Mail, Two, Four and Last.
  expectCompleteRun(installation, run, "1",
                    kOrphan + shown("Answering Ring Found") + shown("BBS Session Found") +
                        shown("LOST CARRIER Found") + kBbsTransfer + shown("Public Session Found") + kMailTransfer +
                        kMailTransfer + kMailTransfer + kMailTransfer);
  const std::string files = installation.readWork("File.Txt");
  // The report lists names in small letters: BbsFile.ZIP in the log is bbsfile.zip here.
  EXPECT_NE(files.find("bbsfile.zip"), std::string::npos);
  EXPECT_EQ(files.find("orphan.txt"), std::string::npos);
  EXPECT_EQ(files.find("three.pkt"), std::string::npos);
  EXPECT_NE(files.find("last.pkt"), std::string::npos);
  EXPECT_EQ(reportValue(installation.readWork("BBS.Txt"), "│     File Transfer Connect Time   ="), "1");
  // Bytes are counted from the FIN line, not from the transfer line's own figure. Mail.Pkt and
  // Two.Pkt are followed by other lines and Last.Pkt by the end of the log, so the 7 of Four.Pkt
  // is the whole sum, and the 2 minutes below are its as well.
  EXPECT_EQ(reportValue(installation.readWork("Mail.Txt"), "│    Mail Bytes Transferred       ="), "7");
  EXPECT_EQ(reportValue(installation.readWork("Mail.Txt"), "│    File Transfer Connect Time   ="), "2");
  EXPECT_EQ(reportValue(installation.readWork("Connects.Txt"), "│                  2400   ="), "0");
}

TEST(AnalyzerScan, AnEmptyPatternTakesEveryLineLeftIncludingTheLastEmptyRead) {
  Installation installation;
  std::vector<std::string> patterns = kTestPatterns;
  patterns[3] = "";  // lost carrier
  installation.writeWork("VeltoLA.Cfg", patternFile(patterns));
  installation.writeLog("Line1.Log", logLine("New caller") + "\n" + logLine("anything") + "\n");
  // Two lines and three messages: the new-user row is tried before the carrier row and keeps the
  // first line, the second line falls to the empty pattern, and so does the read that meets the
  // end of the log.
  expectCompleteRun(installation, installation.analyze({"1"}), "1",
                    shown("New User Found") + shown("LOST CARRIER Found") + shown("LOST CARRIER Found"));
  // A last line without a line feed, and an empty log: still one empty read at the end.
  installation.writeLog("Line1.Log", logLine("anything"));
  expectCompleteRun(installation, installation.analyze({"1"}), "1",
                    shown("LOST CARRIER Found") + shown("LOST CARRIER Found"));
  installation.writeLog("Line1.Log", "");
  expectCompleteRun(installation, installation.analyze({"1"}), "1", shown("LOST CARRIER Found"));
}

TEST(AnalyzerPatterns, ALineOf999CharactersEmptiesEveryLaterSlot) {
  Installation installation;
  std::vector<std::string> patterns = kTestPatterns;
  patterns[1] = std::string(998, 'n');  // read whole; the next line is read normally
  installation.writeWork("VeltoLA.Cfg", patternFile(patterns) + "extra lines\r\nhave no effect\r\n");
  // The second line is written without logLine. The columns logLine puts in front would push the
  // last of the 998 letters past the cut at 999, and the pattern could no longer match.
  installation.writeLog("Line1.Log", logLine("Lost carrier") + "\n" + std::string(998, 'n') + "\n");
  expectCompleteRun(installation, installation.analyze({"1"}), "1",
                    shown("LOST CARRIER Found") + shown("New User Found"));

  patterns[1] = std::string(999, 'n');  // fills its slot; slots 2 on are empty but 5 and 6
  installation.writeWork("VeltoLA.Cfg", patternFile(patterns));
  installation.writeLog("Line1.Log", logLine("Lost carrier") + "\n" + std::string(999, 'n') + "\n");
  // The BBS row has slot 2, the first one emptied, and is tried before the carrier row. It
  // therefore takes the "Lost carrier" line and the empty read at the end, while the line of 999
  // letters still goes to slot 1, which is tried earlier.
  expectCompleteRun(installation, installation.analyze({"1"}), "1",
                    shown("BBS Session Found") + shown("New User Found") + shown("BBS Session Found"));
}

TEST(AnalyzerPatterns, AnEmptyPatternFileLeavesOnlyTheFixedSlots) {
  Installation installation;
  installation.writeWork("VeltoLA.Cfg", "");
  // This text belongs to an exception row, which comes after the connect row, so an empty connect
  // slot must still take the line first.
  installation.writeLog("Line1.Log", logLine("++++++++++++ Logged Exception In NNTPPOST ++++++++++++") + "\n");
  // The empty connect slot takes every line; none has a rate.
  expectCompleteRun(installation, installation.analyze({"1"}), "1", kConnect + kConnect);
  EXPECT_EQ(reportValue(installation.readWork("Connects.Txt"), "│                  Other  ="), "2");
}

TEST(AnalyzerScan, CrLfAndLfLogsReadAlike) {
  const std::string lines[] = {"CONNECT 14400/ARQ", "Unlisted mail session", "Pkt.Zip 5 bytes apx.",
                               "FIN: 5 bytes 1 min 1 sec", "Calling 555"};
  std::string lf;
  std::string crlf;
  for (const std::string& line : lines) {
    lf += logLine(line) + "\n";
    crlf += logLine(line) + "\r\n";
  }
  Installation a;
  Installation b;
  a.writeLog("Line1.Log", lf);
  // The last byte is the DOS end-of-file character. It must not count as a further line or show in
  // the output, or the two runs would differ.
  b.writeLog("Line1.Log", crlf + "\x1A");
  const RunResult runA = a.analyze({"1"});
  const RunResult runB = b.analyze({"1"});
  EXPECT_EQ(runA.out, runB.out);
  EXPECT_EQ(reportsAsShown(a), reportsAsShown(b));
  // Two runs that both read nothing would also be equal. This count shows that the lines were
  // really scanned, and that the rate is read although "/ARQ" follows it.
  EXPECT_EQ(reportValue(a.readWork("Connects.Txt"), "│                 14400   ="), "1");
}

TEST(AnalyzerScan, ALongLineIsCutAt999CharactersAndItsRestSkipped) {
  Installation installation;
  // RING lies before the cut, while " Lost carrier" is added 5000 characters later. The carrier
  // row is tried before the ring row, so "Answering Ring Found" appears only if the text beyond
  // the cut is never looked at.
  const std::string early = logLine("" + std::string(970, 'x') + "RING");  // RING ends at column 993
  // Here the pattern lies wholly beyond the cut, so the line must show no message at all.
  const std::string late = logLine("" + std::string(990, 'x') + "RING");   // RING starts at column 1010
  const std::string rest = "\n" + logLine("New caller") + "\n";
  // The rest of the first line is several times longer than the 999 characters kept. Skipping one
  // more piece of that size would not reach the next line; the reader has to go on to the line
  // feed. "New User Found" after both long lines shows that it does.
  installation.writeLog("Line1.Log", early + std::string(5000, 'y') + " Lost carrier" + rest + late +
                                         " Lost carrier" + rest);
  expectCompleteRun(installation, installation.analyze({"1"}), "1",
                    shown("Answering Ring Found") + shown("New User Found") + shown("New User Found"));
}

TEST(AnalyzerScan, ReadsLinesAsTextBeforeLookingForPatterns) {
  Installation installation;
  const std::string straddling = logLine(std::string(978, 'x') + "RING");  // columns 997 to 1000
  // The length 5 is needed for the text with the NUL byte: a string made from the literal alone
  // would end before that byte, and the log would not hold it.
  installation.writeLog("Line1.Log", logLine("Lost ca\rrrier") + "\r\n" +       // a CR inside is dropped
                                         logLine("Calling\r\r 555") + "\r\n" +   // so are two, and the text joins
                                         straddling + "\r\n" +                    // cut at 999: no RING
                                         logLine("RI") + "\r\n" + "NG\r\n" +      // lines never join
                                         logLine("Lost carrier") + std::string("\0RING", 5) + "\r\n");
  // Six lines and three messages: the line whose RING is cut short, the "RI" line and the bare
  // "NG" line must show nothing.
  expectCompleteRun(installation, installation.analyze({"1"}), "1",
                    shown("LOST CARRIER Found") + shown("Calling Out Found") + shown("LOST CARRIER Found"));
}

TEST(AnalyzerConsole, AClosedOrBrokenStandardOutputStillWritesTheReports) {
  for (StdoutMode mode : {StdoutMode::closed, StdoutMode::brokenPipe}) {
    Installation installation;
    installation.writeLog("Line1.Log", logLine("Mailer exception") + "\n");
    const RunResult run = installation.analyze({"1"}, mode);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(reportValue(installation.readWork("Excemption.Txt"), "│    Mailer Excemption            ="), "1");
    // The pattern file and the five reports, with nothing else left behind.
    EXPECT_EQ(installation.workEntries().size(), 6u);
  }
}

// A file-size limit is met as a full disk is: the report that crosses it
// fails with its status and message, the old report kept whole, and
// standard output crossing it (here a file, which the limit holds) changes
// nothing else.
TEST(AnalyzerConsole, AFileSizeLimitFailsTheFileThatMeetsIt) {
  if (underWine()) GTEST_SKIP() << "the file-size limit (RLIMIT_FSIZE, SIGXFSZ) is a POSIX host's";
  Installation installation;
  std::string log;
  // Each line shows "Calling Out Found", 17 characters and as many backspaces, so 3000 lines make
  // 102000 bytes of progress text, while the reports gain just a larger counter.
  for (int i = 0; i < 3000; ++i) log += logLine("Calling 5551234") + "\r\n";
  installation.writeLog("Line1.Log", log);
  // This run writes its output to a file too, so the limited run below differs from it in the
  // limit alone.
  const RunResult unlimited = installation.analyze({"1"}, StdoutMode::file);
  ASSERT_EQ(unlimited.status, 0);
  const std::string reports = reportsAsShown(installation);
  // Makes sure that the limit of 32768 bytes used next really falls inside the console's text. An
  // ASSERT, because the checks after it would prove nothing without that.
  ASSERT_GT(unlimited.out.size(), 60000u);

  RunOptions limited(StdoutMode::file);
  limited.fileSizeLimit = 32 * 1024;  // above every report, below the console's text
  const RunResult run = installation.analyze({"1"}, limited);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // The output stops exactly at the limit, and what was written before it is unchanged. The run
  // still counts as complete, with status 0 and an empty error stream.
  EXPECT_EQ(run.out, unlimited.out.substr(0, *limited.fileSizeLimit));
  EXPECT_EQ(reportsAsShown(installation), reports);

  limited.fileSizeLimit = 1024;  // below the first report's size
  const RunResult failed = installation.analyze({"1"}, limited);
  EXPECT_EQ(failed.status, 102);
  EXPECT_EQ(failed.err, "***ERROR: Cannot open Connects.Txt for write!***\nVeltoLA: " +
                            (installation.work() / "Connects.Txt").string() + ": File too large\n");
  // The reports of the earlier run are still there byte for byte, so the failed write did not cut
  // short or empty the file it was to replace.
  EXPECT_EQ(reportsAsShown(installation), reports);
  // The same names as after a good run: the failed attempt leaves no partly written file under
  // another name.
  EXPECT_EQ(installation.workEntries(),
            (std::set<std::string>{"VeltoLA.Cfg", "Connects.Txt", "BBS.Txt", "Mail.Txt", "File.Txt", "Excemption.Txt"}));
}

}  // namespace

namespace {

// A log with `requests` file requests, one BBS transfer of the name given,
// and a transfer line at its end whose FIN line would be the next log's
// first line, were the logs joined.
std::string lineLog(int requests, const std::string& name) {
  std::string log;
  for (int i = 0; i < requests; ++i) log += logLine("File request") + "\r\n";
  log += logLine("BBS session started") + "\r\n" + logLine(name + " 10 bytes apx.") + "\r\n" +
         logLine("FIN: 100 bytes 0 min 40 sec") + "\r\n" + logLine("last.zip 5 bytes apx.") + "\r\n";
  return log;
}

// The .zip names of a file report in the order they stand, each followed by a blank, with repeats
// kept. The tests use it to see both the order of the logs and that no name is dropped as a
// duplicate.
std::string listedNames(const std::string& fileReport) {
  std::string names;
  std::size_t at = 0;
  while ((at = fileReport.find(".zip", at)) != std::string::npos) {
    // The name begins after the nearest blank before it. With no blank there, rfind gives npos,
    // and adding 1 wraps to 0, the start of the text.
    const std::size_t start = fileReport.rfind(' ', at) + 1;
    names += fileReport.substr(start, at + 4 - start) + " ";
    at += 4;
  }
  return names;
}

TEST(SeveralLines, TheReportsAreTheSumOfEachLogScannedOnItsOwn) {
  Installation installation;
  installation.writeLog("Line1.Log", lineLog(2, "one.zip"));
  // The FIN line at the top follows no transfer of its own log, so its 900 bytes and its minute
  // must not be found in any total.
  installation.writeLog("Line2.Log", logLine("FIN: 900 bytes 1 min 0 sec") + "\r\n" + lineLog(3, "two.zip"));
  const RunResult run = installation.analyze({"2", "1"});
  ASSERT_EQ(run.status, 0) << run.err;
  // The banner and the pattern file once, then each log in the order given.
  const std::string prelude = scanPrelude("2");
  EXPECT_EQ(run.out.substr(0, prelude.size()), prelude);
  EXPECT_NE(run.out.find(cp437("■ Attaching stream and opening: \\Velto\\LogFiles\\Line1.Log for scan.\n■ Culminating")),
            std::string::npos);
  const std::string connects = installation.readWork("Connects.Txt");
  EXPECT_EQ(reportValue(connects, "│         File Request   ="), "5");
  EXPECT_EQ(reportValue(connects, "│ Total BBS  Sessions    ="), "2");
  // No transfer line takes its FIN line from the next log: each log's last
  // one finds none, and line 1's first line is no FIN line of line 2's.
  const std::string bbs = installation.readWork("BBS.Txt");
  EXPECT_EQ(reportValue(bbs, "│     File Bytes Transferred       ="), "200");
  // Each log has one FIN line of 40 seconds that counts. Together they are 80 seconds, shown as 1
  // minute 20.
  EXPECT_NE(bbs.find(" 1 Mins.  20 Secs."), std::string::npos) << bbs;  // carried once, after the sum
  EXPECT_EQ(listedNames(installation.readWork("File.Txt")), "two.zip last.zip one.zip last.zip ");
}

TEST(SeveralLines, ALogThatCannotBeOpenedAmongThemWritesNoReport) {
  Installation installation;
  installation.writeLog("Line1.Log", lineLog(1, "one.zip"));
  const RunResult run = installation.analyze({"1", "9"});
  EXPECT_EQ(run.status, 101);
  EXPECT_EQ(firstLine(run.err), "***ERROR: Cannot open \\Velto\\LogFiles\\Line9.Log for read!***\n");
  EXPECT_EQ(installation.workEntries(), std::set<std::string>({"VeltoLA.Cfg"}));
}

TEST(EveryLine, TakesTheLogsThereInOrder) {
  Installation installation;
  const RunResult none = installation.analyze({"--all"});
  EXPECT_EQ(none.status, 101);
  EXPECT_EQ(firstLine(none.err), "***ERROR: No line log found in \\Velto\\LogFiles!***\n");
  EXPECT_EQ(installation.workEntries(), std::set<std::string>({"VeltoLA.Cfg"}));

  // The logs are made in the order 16, 5, 0, and by name 16 would sort before 5. The order 0, 5,
  // 16 expected below can therefore only be that of the numbers.
  installation.writeLog("Line16.Log", lineLog(1, "sixteen.zip"));
  installation.writeLog(underWine() ? "Line5.Log" : "LINE5.LOG", lineLog(2, "five.zip"));
  installation.writeLog("Line0.Log", lineLog(4, "zero.zip"));
  // Its eight requests would show at once: the total below is 4 + 2 + 1 = 7, and with this log it
  // would be 15.
  installation.writeLog("Line17.Log", lineLog(8, "joined.zip"));  // a joined log, never one of all
  const RunResult all = installation.analyze({"--all"});
  ASSERT_EQ(all.status, 0) << all.err;
  const auto shownAt = [&all](const char* line) {
    return all.out.find("\\Velto\\LogFiles\\Line" + std::string(line) + ".Log for scan");
  };
  EXPECT_LT(shownAt("0"), shownAt("5"));
  EXPECT_LT(shownAt("5"), shownAt("16"));
  EXPECT_NE(shownAt("16"), std::string::npos);
  EXPECT_EQ(all.out.find("Line17.Log"), std::string::npos);
  EXPECT_EQ(listedNames(installation.readWork("File.Txt")),
            "zero.zip last.zip five.zip last.zip sixteen.zip last.zip ");
  EXPECT_EQ(reportValue(installation.readWork("Connects.Txt"), "│         File Request   ="), "7");
}

}  // namespace

namespace {

// Each error that has a way out says it, after the reason.
TEST(AnalyzerFailures, EachErrorSaysItsWayOut) {
  Installation installation;
  installation.writeLog("Line1.Log", logLine("File request") + "\r\n");
  const std::string logs = (installation.drive() / "Velto" / "LogFiles").string();
  // The reason names the file by its full path, while the mkdir hint repeats the folder as it was
  // typed, so that it can be run from the same directory.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string second;  // the error stream's second line
  } cases[] = {
      {{"17"}, 101, "VeltoLA: " + logs + "/Line17.Log: No such file or directory - no Line17.Log in " + logs +
                        "; line 17 is the log you join from several lines: see VeltoLA(1)\n"},
      {{"--html", "nofolder/p.html", "1"}, 108, "VeltoLA: " + (installation.work() / "nofolder" / "p.html").string() +
                                                    ": No such file or directory - make the folder first: mkdir -p "
                                                    "nofolder\n"},
      {{"--json", "a/b/r.json", "1"}, 109, "VeltoLA: " + (installation.work() / "a" / "b" / "r.json").string() +
                                               ": No such file or directory - make the folder first: mkdir -p a/b\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    const RunResult run = installation.analyze(c.args);
    EXPECT_EQ(run.status, c.status);
    if (!underWine()) {
      EXPECT_EQ(secondLine(run.err), c.second);
    }
  }
  // A read-only file system (a tmpfs mounted so, as root).
  if (underWine() || geteuid() != 0) return;
  // From here on the test needs root, because it mounts a file system. Without that right, or
  // where the mount is refused, it ends here as passed.
  const std::filesystem::path readOnly = installation.work() / "ro";
  std::filesystem::create_directory(readOnly);
  if (mount("none", readOnly.c_str(), "tmpfs", MS_RDONLY, nullptr) != 0) return;  // no mounts here
  const RunResult run = installation.analyze({"--html", "ro/p.html", "1"});
  // Unmounted right after the run and before the other checks, so that the mount is gone when the
  // installation's folder is cleared away.
  EXPECT_EQ(umount(readOnly.c_str()), 0);
  EXPECT_EQ(run.status, 108);
  EXPECT_EQ(secondLine(run.err), "VeltoLA: " + (readOnly / "p.html").string() +
                                     ": Read-only file system - the file system is read-only: write to a folder on "
                                     "another\n");
}

// A report the current folder will not take tells where to run instead.
TEST(AnalyzerFailures, AReportTheFolderWillNotTakeSaysWhereToRun) {
  if (underWine()) GTEST_SKIP() << "POSIX permission bits";
  Installation installation;
  installation.writeLog("Line1.Log", logLine("File request") + "\r\n");
  installation.giveToNobody();
  // Read and search but no write: the program can still open its pattern file here, but can create
  // no report.
  std::filesystem::permissions(installation.work(), static_cast<std::filesystem::perms>(0555));
  RunOptions nobody;
  nobody.unprivileged = true;
  const RunResult run = installation.analyze({"1"}, nobody);
  // Write permission comes back before the second half, so that what fails there is due to the
  // report file's own bits and not to the folder.
  std::filesystem::permissions(installation.work(), static_cast<std::filesystem::perms>(0755));
  EXPECT_EQ(run.status, 102);
  EXPECT_EQ(secondLine(run.err), "VeltoLA: " + (installation.work() / "Connects.Txt").string() +
                                     ": Permission denied - the current folder is not writable: run from a folder "
                                     "you may write\n");
  // A report that is itself read-only, in a folder the user may write: the
  // folder is not the cause, and no hint says it is.
  installation.writeWork("Connects.Txt", "kept");
  // In a folder the user may write, POSIX lets a read-only file be replaced by a rename. The
  // status and the text "kept" below show that the program respects the file's own bits all the
  // same.
  std::filesystem::permissions(installation.work() / "Connects.Txt", static_cast<std::filesystem::perms>(0444));
  const RunResult readOnly = installation.analyze({"1"}, nobody);
  EXPECT_EQ(readOnly.status, 102);
  EXPECT_EQ(secondLine(readOnly.err),
            "VeltoLA: " + (installation.work() / "Connects.Txt").string() + ": Permission denied\n");
  EXPECT_EQ(installation.readWork("Connects.Txt"), "kept");
}

}  // namespace
