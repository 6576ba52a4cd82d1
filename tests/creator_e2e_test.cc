// End-to-end runs of VeltoLACFG, and of the two programs as a pair.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <chrono>
#include <thread>
#include <vector>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "installation.h"
#include "tests/sample_patterns.h"

namespace {

namespace fs = std::filesystem;

const std::string kUsage =
    "VeltoLACFG Usage is:\n"
    "  VeltoLACFG.Exe Language.Text \n"
    "                    ^^^^^^^^^ Should be the language file you want processed.\n"
    " REMEMBER TO RUN VeltoLACFG FROM THE SAME DIRECTORY AS YOUR LANGUAGE FILE!\n";

std::string progress(const std::string& name, bool both = true) {
  std::string text = "VeltoLACFG-VeltoLA.Cfg creator. Revision B\n" +
                     cp437("■ Attaching stream and opening ") + name + " for parse.\n";
  if (both) text += cp437("■ Attaching stream and opening VeltoLA.Cfg for write.\n");
  return text;
}

const std::string kFiller = "********************";

struct Entry {
  std::string tag;
  std::string text;
};

// The entries the creator needs, in ascending order, with their texts.
const std::vector<Entry> kEntries = {
    {"#100", "New caller"},      {"#239", "BBS session started"}, {"#243", "Lost carrier"},
    {"#704", "Calling %s"},      {"#706", "Mailer exception"},    {"#714", "VeltoBASE online"},
    {"#715", "VeltoBASE offline"}, {"#757", "Protected mail session"}, {"#758", "Public mail session"},
    {"#759", "Unlisted mail session"}, {"#781", "File request"},
};

std::string languageFile(const std::vector<Entry>& entries, const std::string& between = "") {
  std::string text = "; VeltoBASE language file\r\n";
  for (const Entry& entry : entries) text += between + entry.tag + " ; message\r\n" + entry.text + "\r\n";
  return text;
}

// The pattern file from its 14 lines.
std::string expectedPatterns(const std::vector<std::string>& lines) {
  EXPECT_EQ(lines.size(), 14u);
  return patternFile(lines);
}

// The pattern file when no entry is found: fillers but for the fixed lines.
std::vector<std::string> nothingFound() {
  std::vector<std::string> patterns(14, kFiller);
  patterns[0] = "CONNECT";
  patterns[11] = "RING";
  patterns[12] = "***EMSI Mailer Session";
  return patterns;
}

std::string lines(int count, const std::string& text = "; filler") {
  std::string block;
  for (int i = 0; i < count; ++i) block += text + "\r\n";
  return block;
}

struct CreatorRun {
  RunResult run;
  std::string patterns;
};

std::string noEntryWarning(const std::string& name) {
  return "***WARNING: No language entry found in " + name + "; VeltoLA.Cfg holds fillers only!***\n";
}

// A run on the language file; it warns exactly when no entry was found.
CreatorRun create(const std::string& language) {
  Installation installation;
  installation.writeWork("Language.Txt", language);
  fs::remove(installation.work() / "VeltoLA.Cfg");
  CreatorRun result{installation.create({"Language.Txt"}), installation.readWork("VeltoLA.Cfg")};
  EXPECT_EQ(result.run.out, progress("Language.Txt"));
  const bool noneFound = result.patterns == patternFile(nothingFound());
  EXPECT_EQ(result.run.err, noneFound ? noEntryWarning("Language.Txt") : "");
  EXPECT_EQ(result.run.status, 0);
  return result;
}

TEST(Creator, AnswersHelpAndVersionAndTouchesNoFile) {
  const std::pair<std::string, std::string> requests[] = {
      {"--help", kUsage}, {"-h", kUsage}, {"--version", "VeltoLACFG " VELTO_VERSION "\n"}};
  Installation installation;
  fs::remove(installation.work() / "VeltoLA.Cfg");
  for (const auto& [word, shown] : requests) {
    const RunResult run = installation.create({word});
    EXPECT_EQ(run.out, shown) << word;
    EXPECT_EQ(run.err, "") << word;
    EXPECT_EQ(run.status, 0) << word;
  }
  EXPECT_TRUE(installation.workEntries().empty());
  // Any other word names the language file.
  const RunResult other = installation.create({"--Help"});
  EXPECT_EQ(firstLine(other.err), "***ERROR: Cannot open --Help for read!***\n");
  EXPECT_EQ(other.status, 100);
}

TEST(Creator, WritesTheEntriesInTheirOrder) {
  EXPECT_EQ(create(languageFile(kEntries)).patterns, patternFile(kTestPatterns));
}

TEST(Creator, AMissingEntryLeavesAFillerAndTheNextSearchStartsOver) {
  std::vector<Entry> entries = kEntries;
  entries.erase(entries.begin() + 1);  // no #239
  std::vector<std::string> expected = kTestPatterns;
  expected[2] = kFiller;
  EXPECT_EQ(create(languageFile(entries)).patterns, expectedPatterns(expected));
}

TEST(Creator, AnEntryBeforeThePreviousOneIsNotFound) {
  std::vector<Entry> entries = kEntries;
  std::swap(entries[5], entries[6]);  // #715 before #714
  std::vector<std::string> expected = kTestPatterns;
  expected[6] = kFiller;  // #715 is sought after #714, which stands below it
  EXPECT_EQ(create(languageFile(entries)).patterns, expectedPatterns(expected));
}

TEST(Creator, SearchesAtMost4000LinesEach) {
  // #100 on the 4000th line of its search: found; #239 4001 lines after #100's text: not.
  std::string language = lines(3999) + "#100\r\nNew caller\r\n" + lines(4000) + "#239\r\nBBS session started\r\n";
  std::vector<std::string> expected = nothingFound();
  expected[1] = "New caller";
  EXPECT_EQ(create(language).patterns, expectedPatterns(expected));

  // After the unfound #239 the file starts over, so #243 beyond 4000 lines is not found either,
  // while #704 is found anywhere within the first 4000 lines.
  language = "#100\r\nNew caller\r\n" + lines(3990) + "#704\r\nCalling %d\r\n" + lines(100) + "#243\r\nLost\r\n";
  expected[13] = "Calling ";
  EXPECT_EQ(create(language).patterns, expectedPatterns(expected));
}

// The calling-out search starts the file over and reads at most 4000 lines
// too: #704 on its 4000th line is found, on its 4001st not.
TEST(Creator, TheCallingOutSearchReadsAtMost4000Lines) {
  for (const auto& [before, found] : {std::pair{3999, true}, std::pair{4000, false}}) {
    std::vector<std::string> expected = nothingFound();
    if (found) expected[13] = "Calling ";
    EXPECT_EQ(create(lines(before) + "#704\r\nCalling %d\r\n").patterns, expectedPatterns(expected)) << before;
  }
}

// A file that holds none of the eleven entries still gives its pattern
// file, and a warning with the file's name as given; one entry found, the
// first or the last sought, is enough for none.
TEST(Creator, WarnsWhenTheFileHoldsNoEntry) {
  Installation installation;
  installation.writeWork("sub/junk.txt", "no entries\r\n#10 of nothing\r\n");
  const RunResult junk = installation.create({"sub/junk.txt"});
  EXPECT_EQ(junk.out, progress("sub/junk.txt"));
  EXPECT_EQ(junk.err, noEntryWarning("sub/junk.txt"));
  EXPECT_EQ(junk.status, 0);
  EXPECT_EQ(installation.readWork("VeltoLA.Cfg"), patternFile(nothingFound()));
  for (const std::string tag : {"#100", "#781", "#704"}) {
    installation.writeWork("one.txt", tag + "\r\nthe text\r\n");
    const RunResult one = installation.create({"one.txt"});
    EXPECT_EQ(one.err, "") << tag;
    EXPECT_EQ(one.status, 0) << tag;
  }
}

TEST(Creator, EdgesOfTheFile) {
  const std::vector<std::string> empty = nothingFound();
  EXPECT_EQ(create("").patterns, expectedPatterns(empty));
  EXPECT_EQ(create(lines(50, "no tags here")).patterns, expectedPatterns(empty));

  // A tag on the last line: its text is empty.
  std::vector<std::string> lastLine = empty;
  lastLine[1] = "";
  EXPECT_EQ(create("x\r\n#100").patterns, expectedPatterns(lastLine));

  // A tag anywhere in a line, even as part of a longer number.
  std::vector<std::string> anywhere = empty;
  anywhere[1] = "found";
  EXPECT_EQ(create("see #1000 below\nfound\n").patterns, expectedPatterns(anywhere));
}

TEST(Creator, ALineOf399CharactersFailsTheFileUntilItStartsOver) {
  // #100 is found; the long line fails the search for #239, which starts the file over and
  // fails again for every later forward search; #704 stands before the long line.
  const std::string language =
      "#100\r\nNew caller\r\n#704\r\nCalling %s\r\n" + std::string(399, 'L') + "\r\n#239\r\nBBS\r\n";
  std::vector<std::string> expected = nothingFound();
  expected[1] = "New caller";
  expected[13] = "Calling ";
  EXPECT_EQ(create(language).patterns, expectedPatterns(expected));

  // One character less is a line like any other.
  const std::string shorter =
      "#100\r\nNew caller\r\n" + std::string(398, 'L') + "\r\n#239\r\nBBS\r\n";
  expected[2] = "BBS";
  expected[13] = kFiller;
  EXPECT_EQ(create(shorter).patterns, expectedPatterns(expected));
}

TEST(Creator, TwoRunsWriteTheSameFileAndReplaceTheOld) {
  Installation installation;
  installation.writeWork("Language.Txt", languageFile(kEntries));
  installation.writeWork("VeltoLA.Cfg", std::string(10000, 'x'));
  EXPECT_EQ(installation.create({"Language.Txt"}).status, 0);
  const std::string first = installation.readWork("VeltoLA.Cfg");
  EXPECT_EQ(installation.create({"Language.Txt"}).status, 0);
  EXPECT_EQ(installation.readWork("VeltoLA.Cfg"), first);
  EXPECT_EQ(first, patternFile(kTestPatterns));
}

TEST(Creator, EachFailureHasItsMessageAndStatus) {
  Installation installation;
  const std::string untouched = installation.readWork("VeltoLA.Cfg");
  const std::pair<std::vector<std::string>, std::string> wrong[] = {
      {{}, "no language file given"}, {{"a", "b"}, "b: one language file only"}};
  for (const auto& [args, why] : wrong) {
    const RunResult run = installation.create(args);
    EXPECT_EQ(run.out, kUsage);
    EXPECT_EQ(run.err, "VeltoLACFG: " + why + " - VeltoLACFG --help shows the usage\n");
    EXPECT_EQ(run.status, 255);
  }
  RunResult run = installation.create({"Missing.Txt"});
  EXPECT_EQ(run.out, progress("Missing.Txt", false));
  EXPECT_EQ(firstLine(run.err), "***ERROR: Cannot open Missing.Txt for read!***\n");
  if (!underWine()) {
    EXPECT_EQ(secondLine(run.err),
              "VeltoLACFG: " + (installation.work() / "Missing.Txt").string() + ": No such file or directory\n");
  }
  EXPECT_EQ(run.status, 100);

  fs::create_directory(installation.work() / "Lang.Dir");
  run = installation.create({"Lang.Dir"});
  EXPECT_EQ(firstLine(run.err), "***ERROR: Cannot open Lang.Dir for read!***\n");
  if (!underWine()) {
    EXPECT_EQ(secondLine(run.err), "VeltoLACFG: " + (installation.work() / "Lang.Dir").string() + ": Is a directory\n");
  }
  EXPECT_EQ(run.status, 100);
  EXPECT_EQ(installation.readWork("VeltoLA.Cfg"), untouched);

  // The language file is opened by the name given, not found by letter case
  // (on Windows the file system itself ignores case).
  installation.writeWork("Language.Txt", languageFile(kEntries));
  if (!underWine()) {
    EXPECT_EQ(installation.create({"LANGUAGE.TXT"}).status, 100);
  }

  fs::remove(installation.work() / "VeltoLA.Cfg");
  fs::create_directory(installation.work() / "VeltoLA.Cfg");
  run = installation.create({"Language.Txt"});
  EXPECT_EQ(run.out, progress("Language.Txt"));
  EXPECT_EQ(firstLine(run.err), "***ERROR: Cannot open VeltoLA.Cfg for write!***\n");
  EXPECT_EQ(run.status, 101);

  if (fs::exists("/dev/full")) {
    fs::remove(installation.work() / "VeltoLA.Cfg");
    fs::create_symlink("/dev/full", installation.work() / "VeltoLA.Cfg");
    run = installation.create({"Language.Txt"});
    EXPECT_EQ(firstLine(run.err), "***ERROR: Cannot open VeltoLA.Cfg for write!***\n");
    EXPECT_EQ(run.status, 101);
  }
}

// The language file is opened first: one that is missing makes no pattern
// file where there was none.  The no-entry warning comes only once the
// pattern file is in place: a run whose pattern file cannot be made shows
// its error alone.
TEST(Creator, AFailedRunMakesNoPatternFileAndWarnsOfNothing) {
  Installation installation;
  fs::remove(installation.work() / "VeltoLA.Cfg");
  const RunResult missing = installation.create({"Missing.Txt"});
  EXPECT_EQ(missing.status, 100);
  EXPECT_TRUE(installation.workEntries().empty());

  installation.writeWork("junk.txt", "no entries\r\n");
  fs::create_directory(installation.work() / "VeltoLA.Cfg");
  const RunResult blocked = installation.create({"junk.txt"});
  EXPECT_EQ(blocked.status, 101);
  EXPECT_EQ(firstLine(blocked.err), "***ERROR: Cannot open VeltoLA.Cfg for write!***\n");
  EXPECT_EQ(installation.create({"Missing.Txt"}).status, 100);  // the language file's failure comes first
  if (underWine()) return;  // the file-size limit is a POSIX host's
  fs::remove(installation.work() / "VeltoLA.Cfg");
  RunOptions limited;
  limited.fileSizeLimit = 100;
  const RunResult full = installation.create({"junk.txt"}, limited);
  EXPECT_EQ(full.status, 101);
  EXPECT_EQ(firstLine(full.err), "***ERROR: Cannot open VeltoLA.Cfg for write!***\n");
  EXPECT_EQ(installation.workEntries(), std::set<std::string>{"junk.txt"});
}

// A file-size limit below the pattern file's size is a full disk: status
// 101 and its message, not the end of the program by a signal; the pattern
// file of an earlier run stays as it was, or there is none, and nothing else
// is left in the directory.
TEST(Creator, AFileSizeLimitKeepsTheOldPatternFile) {
  if (underWine()) GTEST_SKIP() << "the file-size limit (RLIMIT_FSIZE, SIGXFSZ) is a POSIX host's";
  for (const bool old : {true, false}) {
    for (const unsigned long long limit : {0ull, 100ull}) {
      Installation installation;
      installation.writeWork("Language.Txt", languageFile(kEntries));
      if (!old) fs::remove(installation.work() / "VeltoLA.Cfg");
      const std::set<std::string> entries = installation.workEntries();
      RunOptions limited;
      limited.fileSizeLimit = limit;
      const RunResult run = installation.create({"Language.Txt"}, limited);
      const std::string context = "limit " + std::to_string(limit) + (old ? ", old file" : ", no old file");
      EXPECT_EQ(run.status, 101) << context;
      EXPECT_EQ(run.out, progress("Language.Txt")) << context;
      EXPECT_EQ(firstLine(run.err), "***ERROR: Cannot open VeltoLA.Cfg for write!***\n") << context;
      EXPECT_EQ(installation.workEntries(), entries) << context;
      if (old) {
        EXPECT_EQ(installation.readWork("VeltoLA.Cfg"), patternFile(kTestPatterns)) << context;
      }
    }
  }
}

// A language file the host cannot go back in (a FIFO whose writer pauses
// between its writes) is waited on and searched from its start again and
// again, as a file is: the pattern file is the same.
TEST(Creator, ALanguageFifoWhoseWriterPausesIsReadLikeAFile) {
  if (underWine()) GTEST_SKIP() << "POSIX FIFOs";
  Installation installation;
  installation.writeWork("Lang.Txt", languageFile(kEntries));
  ASSERT_EQ(installation.create({"Lang.Txt"}).status, 0);
  const std::string fromFile = installation.readWork("VeltoLA.Cfg");
  installation.writeWork("VeltoLA.Cfg", "the old pattern file\r\n");
  const fs::path fifo = installation.work() / "Lang.Fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&fifo] {
    const std::string bytes = languageFile(kEntries);
    std::ofstream out(fifo, std::ios::binary);
    out << bytes.substr(0, bytes.size() / 2) << std::flush;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    out << bytes.substr(bytes.size() / 2);
  });
  const RunResult run = installation.create({"Lang.Fifo"});
  writer.join();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(installation.readWork("VeltoLA.Cfg"), fromFile);
  EXPECT_EQ(installation.workEntries(), (std::set<std::string>{"Lang.Fifo", "Lang.Txt", "VeltoLA.Cfg"}));
}

#if !defined(_WIN32)
// A link named VeltoLA.Cfg is followed: its target is replaced wherever it
// stands, the link stays, and a run that fails makes no target where there
// was none.  A device or a FIFO is written through.
TEST(Creator, APatternFileThatIsALinkHasItsTargetReplaced) {
  if (underWine()) GTEST_SKIP() << "Windows replaces the entry of that name; links are a POSIX host's";
  Installation installation;
  installation.writeWork("Language.Txt", languageFile(kEntries));
  const fs::path other = installation.drive() / "other";
  fs::create_directory(other);
  std::ofstream(other / "target.Cfg") << "old";
  fs::remove(installation.work() / "VeltoLA.Cfg");
  fs::create_symlink("../other/target.Cfg", installation.work() / "VeltoLA.Cfg");
  EXPECT_EQ(installation.create({"Language.Txt"}).status, 0);
  EXPECT_TRUE(fs::is_symlink(installation.work() / "VeltoLA.Cfg"));
  EXPECT_EQ(TempDir::readFile(other / "target.Cfg"), patternFile(kTestPatterns));
  EXPECT_EQ(installation.workEntries(), (std::set<std::string>{"Language.Txt", "VeltoLA.Cfg"}));
  EXPECT_EQ(std::distance(fs::directory_iterator(other), fs::directory_iterator()), 1);

  // A link to no file, and a language file that cannot be read once open.
  fs::remove(installation.work() / "VeltoLA.Cfg");
  fs::create_symlink("made.Cfg", installation.work() / "VeltoLA.Cfg");
  fs::create_directory(installation.work() / "Lang.Dir");
  const RunResult failed = installation.create({"Lang.Dir"});
  EXPECT_EQ(failed.status, 100);
  EXPECT_EQ(firstLine(failed.err), "***ERROR: Cannot open Lang.Dir for read!***\n");
  EXPECT_EQ(installation.workEntries(), (std::set<std::string>{"Lang.Dir", "Language.Txt", "VeltoLA.Cfg"}));
  EXPECT_EQ(installation.create({"Language.Txt"}).status, 0);
  EXPECT_EQ(installation.readWork("made.Cfg"), patternFile(kTestPatterns));

  fs::remove(installation.work() / "VeltoLA.Cfg");
  fs::create_symlink("/dev/null", installation.work() / "VeltoLA.Cfg");
  EXPECT_EQ(installation.create({"Language.Txt"}).status, 0);
  EXPECT_TRUE(fs::is_symlink(installation.work() / "VeltoLA.Cfg"));

  fs::remove(installation.work() / "VeltoLA.Cfg");
  ASSERT_EQ(mkfifo((installation.work() / "VeltoLA.Cfg").c_str(), 0600), 0);
  std::string fromFifo;
  std::thread reader([&] { fromFifo = TempDir::readFile(installation.work() / "VeltoLA.Cfg"); });
  EXPECT_EQ(installation.create({"Language.Txt"}).status, 0);
  reader.join();
  EXPECT_EQ(fromFifo, patternFile(kTestPatterns));
  EXPECT_TRUE(fs::is_fifo(installation.work() / "VeltoLA.Cfg"));
}

// Run by a user who may not write it: a read-only pattern file fails before
// the searches and is left as it was, with nothing made beside it; in a
// directory where nothing can be made, a writable one is written in place.
TEST(Creator, APatternFileTheUserMayNotReplace) {
  if (underWine()) GTEST_SKIP() << "POSIX permission bits";
  RunOptions nobody;
  nobody.unprivileged = true;
  Installation installation;
  installation.writeWork("Language.Txt", languageFile(kEntries));
  installation.writeWork("VeltoLA.Cfg", "old");
  installation.giveToNobody();
  const std::string longer(5000, 'x');  // longer than the new file: its old bytes must go
  fs::permissions(installation.work() / "VeltoLA.Cfg", fs::perms::owner_read | fs::perms::group_read);
  const RunResult readOnly = installation.create({"Language.Txt"}, nobody);
  EXPECT_EQ(readOnly.status, 101);
  EXPECT_EQ(readOnly.out, progress("Language.Txt"));
  EXPECT_EQ(firstLine(readOnly.err), "***ERROR: Cannot open VeltoLA.Cfg for write!***\n");
  EXPECT_EQ(secondLine(readOnly.err),
            "VeltoLACFG: " + (installation.work() / "VeltoLA.Cfg").string() + ": Permission denied\n");
  EXPECT_EQ(installation.readWork("VeltoLA.Cfg"), "old");
  EXPECT_EQ(installation.workEntries(), (std::set<std::string>{"Language.Txt", "VeltoLA.Cfg"}));

  fs::permissions(installation.work() / "VeltoLA.Cfg", fs::perms::owner_read | fs::perms::owner_write);
  std::ofstream(installation.work() / "VeltoLA.Cfg", std::ios::binary) << longer;
  fs::permissions(installation.work(), fs::perms::owner_read | fs::perms::owner_exec);
  const RunResult inPlace = installation.create({"Language.Txt"}, nobody);
  fs::permissions(installation.work(), fs::perms::owner_all);
  EXPECT_EQ(inPlace.status, 0);
  EXPECT_EQ(inPlace.err, "");
  EXPECT_EQ(installation.readWork("VeltoLA.Cfg"), patternFile(kTestPatterns));
  EXPECT_EQ(installation.workEntries(), (std::set<std::string>{"Language.Txt", "VeltoLA.Cfg"}));
}
#endif

// The pair: the creator's pattern file, with cleaned texts, drives the analyzer.
TEST(CreatorAndAnalyzer, TheWrittenPatternFileDrivesTheScan) {
  Installation installation;
  installation.writeWork("Language.Txt",
                         languageFile({{"#100", "[A]New \\1caller \\2logged on"},
                                       {"#239", "[B]BBS session for %s"},
                                       {"#704", "[9]Calling \\7node %s"},
                                       {"#758", "Public mail session with %s"}}));
  ASSERT_EQ(installation.create({"Language.Txt"}).status, 0);
  EXPECT_EQ(installation.readWork("VeltoLA.Cfg"),
            patternFile({"CONNECT", "call \\2logged on", "BBS session for %s", kFiller, kFiller, kFiller, kFiller,
                         kFiller, "Public mail session with %s", kFiller, kFiller, "RING", "***EMSI Mailer Session",
                         "Calling \\7node "}));

  installation.writeLog("Line7.Log", logLine("Public mail session with %s") + "\r\n" +
                                         logLine("Out.Pkt 5 bytes apx.") + "\r\n" +
                                         logLine("FIN: 5000 bytes 2 min 5 sec") + "\r\n" +
                                         logLine("Calling \\7node 1:2/3") + "\r\n" +
                                         logLine("BBS session for %s") + "\r\n");
  const RunResult run = installation.analyze({"7"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(reportValue(installation.readWork("Mail.Txt"), "│    Mail Bytes Transferred       ="), "5000");
  EXPECT_EQ(reportValue(installation.readWork("Connects.Txt"), "│Total Number Of Dial Outs Attempted ="), "1");
  EXPECT_EQ(reportValue(installation.readWork("Connects.Txt"), "│ Total BBS  Sessions    ="), "1");
  EXPECT_EQ(reportValue(installation.readWork("Connects.Txt"), "│         Public    Sessions ="), "1");
  EXPECT_NE(installation.readWork("File.Txt").find("out.pkt"), std::string::npos);
}

}  // namespace

namespace {

// The bundled sample installation, run as the README's main command runs it:
// the pattern file holds the sample's wording, and the runs of its three
// lines show and store the golden reports.
TEST(SampleInstallation, BothProgramsRunOnIt) {
  TempDir dir;
  fs::copy(VELTO_SAMPLE_DIR, dir.path(), fs::copy_options::recursive);
  const RunResult created = runProgram(VELTO_LACFG_PATH, {"Language.Txt"}, dir.path());
  EXPECT_EQ(created.status, 0);
  EXPECT_EQ(dir.read("VeltoLA.Cfg"), sample::patternFile());
  for (const char* line : {"1", "2", "3"}) {
    const RunResult run = runProgram(VELTO_LA_PATH, {line}, dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    std::string shown;
    for (const char* report : {"Connects.Txt", "BBS.Txt", "Mail.Txt", "File.Txt", "Excemption.Txt"}) {
      const std::string golden = goldenReport("sample-line" + std::string(line), report);
      EXPECT_EQ(dir.read(report), golden) << line << ": " << report;
      shown += asShown(golden);
    }
    EXPECT_EQ(reportsPart(run.out), shown) << line;
  }
}

}  // namespace
