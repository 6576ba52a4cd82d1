// The history of runs kept with --history, end to end: started, added to,
// read in flat memory, refused whole when it holds what is no entry, and
// kept whole when it cannot be written.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <chrono>
#include <thread>

#include "installation.h"

namespace {

namespace fs = std::filesystem;

std::string busyLog(int requests) {
  std::string log;
  for (int i = 0; i < requests; ++i) log += logLine("File request") + "\r\n";
  return log + logLine("CONNECT 2400") + "\r\n";
}

std::size_t linesOf(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

// How many runs the page's trend charts draw: the runs listed in the first
// chart's text alternative, "LABEL: VALUE" each.
std::size_t runsDrawn(const std::string& page) {
  const std::size_t chart = page.find("id=\"trend-connects-desc\">");
  if (chart == std::string::npos) return 0;
  const std::string desc = page.substr(chart, page.find("</desc>", chart) - chart);
  std::size_t runs = 0;
  for (std::size_t at = desc.find(": "); at != std::string::npos; at = desc.find(": ", at + 1)) ++runs;
  return runs;
}

TEST(History, IsStartedThenAddedToAndDrawnForTheSameLines) {
  Installation installation;
  installation.writeLog("Line1.Log", busyLog(1));
  installation.writeLog("Line2.Log", busyLog(2));
  const std::vector<std::string> args = {"--history", "runs.jsonl", "--html", "page.html", "1", "2"};
  ASSERT_EQ(installation.analyze(args).status, 0);
  const std::string first = installation.readWork("runs.jsonl");
  EXPECT_EQ(linesOf(first), 1u);
  EXPECT_EQ(first.find("FileNames"), std::string::npos);  // no name lists
  EXPECT_EQ(first.find("\"files\""), std::string::npos);  // nor file tables
  EXPECT_EQ(runsDrawn(installation.readWork("page.html")), 0u);  // no earlier run: no trend
  EXPECT_NE(installation.readWork("page.html").find("<section id=\"trends\">\n<h2>Trends</h2>\n<p>This is the first run "
                                                    "of these lines in the history: trends begin with the second."),
            std::string::npos);
  ASSERT_EQ(installation.analyze({"--history", "runs.jsonl", "--html", "page.html", "2", "1"}).status, 0);
  const std::string second = installation.readWork("runs.jsonl");
  EXPECT_EQ(second.substr(0, first.size()), first);
  EXPECT_EQ(linesOf(second), 2u);
  EXPECT_EQ(runsDrawn(installation.readWork("page.html")), 2u);  // the same lines in another order
  // Another set of lines is kept, but drawn apart.
  ASSERT_EQ(installation.analyze({"--history", "runs.jsonl", "--html", "page.html", "1"}).status, 0);
  EXPECT_EQ(linesOf(installation.readWork("runs.jsonl")), 3u);
  EXPECT_EQ(runsDrawn(installation.readWork("page.html")), 0u);
  EXPECT_EQ(installation.workEntries(), (std::set<std::string>{"VeltoLA.Cfg", "Connects.Txt", "BBS.Txt", "Mail.Txt",
                                                               "File.Txt", "Excemption.Txt", "page.html", "runs.jsonl"}));
}

TEST(History, OfTenThousandRunsIsReadInFlatMemoryAndDrawsTheLast90) {
  Installation installation;
  installation.writeLog("Line1.Log", busyLog(1));
  ASSERT_EQ(installation.analyze({"--history", "runs.jsonl", "1"}).status, 0);
  const std::string entry = installation.readWork("runs.jsonl");
  std::string many;
  for (int i = 0; i < 10000; ++i) many += entry;
  installation.writeWork("runs.jsonl", many);
  installation.writeWork("one.jsonl", entry);
  const RunResult small = installation.analyze({"--history", "one.jsonl", "--html", "one.html", "1"});
  const RunResult large = installation.analyze({"--history", "runs.jsonl", "--html", "page.html", "1"});
  ASSERT_EQ(large.status, 0) << large.err;
  const std::string kept = installation.readWork("runs.jsonl");
  EXPECT_EQ(kept.substr(0, many.size()), many);
  EXPECT_EQ(linesOf(kept), 10001u);
  EXPECT_EQ(runsDrawn(installation.readWork("page.html")), 90u);
  // 10,000 entries (some 15 MB) cost no more memory than one.
  EXPECT_LT(large.peakKiB, small.peakKiB + 1024) << small.peakKiB << " KiB for one entry";
}

TEST(History, ThatHoldsWhatIsNoEntryEndsTheRunAndChangesNothing) {
  Installation installation;
  installation.writeLog("Line1.Log", busyLog(1));
  ASSERT_EQ(installation.analyze({"--history", "good.jsonl", "1"}).status, 0);
  const std::string entry = installation.readWork("good.jsonl");
  struct Case {
    const char* what;
    std::string bytes;  // the history's, unless it is made otherwise
    int line;           // the line named, 0 for none
  };
  const Case cases[] = {
      {"a broken line", entry + "{\"format\": 2, \"lines\": [\n" + entry, 2},
      {"a foreign JSON file", "{\"name\": \"something else\", \"version\": 3}\n", 1},
      {"JSON that is no object", "[1, 2, 3]\n", 1},
      // A last line without its line feed that does not begin as an entry
      // is no cut append: the file is no history, whatever it is.
      {"a line of notes", "notes of the week", 1},
      {"a JSON object on its line", "{\"a\":1}", 1},
      {"900 KB without a line feed", std::string(900 * 1000, 'x'), 1},
      {"10,000 bytes after the entries", entry + entry + std::string(10000, 'x'), 3},
      {"an entry of another program", entry + "{\"format\": 2, \"gener", 2},
      {"a directory", "", 0},
      {"a FIFO", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path history = installation.work() / "runs.jsonl";
    fs::remove_all(history);
    if (std::string_view(c.what) == "a directory") {
      fs::create_directory(history);
    } else if (std::string_view(c.what) == "a FIFO") {
      if (underWine()) continue;
      ASSERT_EQ(mkfifo(history.c_str(), 0600), 0);
    } else {
      installation.writeWork("runs.jsonl", c.bytes);
    }
    installation.writeWork("page.html", "the old page");
    RunOptions options;
    options.timeoutSeconds = 10;
    const RunResult run =
        installation.analyze({"--history", "runs.jsonl", "--html", "page.html", "--json", "run.json", "1"}, options);
    EXPECT_EQ(run.status, 110);
    // A file that opened but holds what is no entry is said to be no history.
    EXPECT_EQ(firstLine(run.err), c.line != 0 ? "***ERROR: runs.jsonl is no history of VeltoLA!***\n"
                                              : "***ERROR: Cannot open runs.jsonl for read!***\n");
    if (c.line != 0) {
      // (The path as the host names it: under Wine, a drive letter's.)
      EXPECT_TRUE(secondLine(run.err).ends_with("runs.jsonl: line " + std::to_string(c.line) +
                                                " is no entry of VeltoLA's history - --history keeps VeltoLA's runs "
                                                "in a file of their own: name a new one\n"))
          << run.err;
    }
    EXPECT_EQ(installation.readWork("page.html"), "the old page");
    EXPECT_FALSE(fs::exists(installation.work() / "run.json"));
    if (!c.bytes.empty()) {
      EXPECT_EQ(installation.readWork("runs.jsonl"), c.bytes);
    }
    for (const std::string& name : installation.workEntries()) EXPECT_FALSE(name.starts_with(".velto-")) << name;
  }
}

// Read as JSON Lines readers read: blank lines are skipped, and a last
// line without its line feed that is no entry (an append a crash cut
// short) gives way to the next entry; one that is an entry stays.
TEST(History, IsReadAsJsonLinesReadersReadIt) {
  Installation installation;
  installation.writeLog("Line1.Log", busyLog(1));
  ASSERT_EQ(installation.analyze({"--history", "good.jsonl", "1"}).status, 0);
  const std::string entry = installation.readWork("good.jsonl");
  const std::string whole = entry + "\n  \r\n" + entry;
  const std::string entryWithoutLineFeed = entry.substr(0, entry.size() - 1);
  const struct {
    const char* what;
    std::string before;  // the history
    std::string kept;    // what the run keeps of it, its entry after
  } cases[] = {
      {"blank lines", whole, whole},
      {"a cut append", whole + entry.substr(0, 40), whole},
      {"a cut append within its first key", whole + entry.substr(0, 5), whole},
      {"the first append cut", entry.substr(0, 300), ""},
      {"an entry without its line feed", whole + entryWithoutLineFeed, whole + entry},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    installation.writeWork("runs.jsonl", c.before);
    const RunResult run = installation.analyze({"--history", "runs.jsonl", "--html", "page.html", "1"});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string after = installation.readWork("runs.jsonl");
    EXPECT_EQ(after.substr(0, c.kept.size()), c.kept);
    EXPECT_EQ(linesOf(after), linesOf(c.kept) + 1);
    EXPECT_TRUE(after.ends_with("\"]}\n"));
    EXPECT_EQ(runsDrawn(installation.readWork("page.html")),
              c.kept.empty() ? 0u : 3u + (c.kept != whole));  // a single run draws no trend
  }
}

// A history that cannot be written keeps its old entries whole: under a
// file-size limit and on a full disk.
TEST(History, ThatCannotBeWrittenIsKeptWhole) {
  if (underWine()) GTEST_SKIP() << "the file-size limit (RLIMIT_FSIZE) and mounts are a POSIX host's";
  Installation installation;
  installation.writeLog("Line1.Log", busyLog(1));
  ASSERT_EQ(installation.analyze({"--history", "runs.jsonl", "1"}).status, 0);
  std::string old;
  while (old.size() < 64 * 1024) old += installation.readWork("runs.jsonl");
  installation.writeWork("runs.jsonl", old);
  RunOptions limited;
  limited.fileSizeLimit = 32 * 1024;  // above every report, below the history
  const RunResult run = installation.analyze({"--history", "runs.jsonl", "1"}, limited);
  EXPECT_EQ(run.status, 110);
  EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1), "***ERROR: Cannot open runs.jsonl for write!***\n");
  EXPECT_NE(secondLine(run.err).find("File too large"), std::string::npos) << run.err;
  EXPECT_EQ(installation.readWork("runs.jsonl"), old);

  if (geteuid() != 0) return;
  const fs::path small = installation.drive() / "small";
  fs::create_directory(small);
  if (mount("none", small.c_str(), "tmpfs", 0, "size=96k") != 0) return;
  // Blank lines to 100 bytes short of the end of the file's last page, so
  // that the start of the entry is written and the rest finds no room: what
  // was written of it goes again.
  old.append((4096 - 100 - old.size() % 4096 + 4096) % 4096, '\n');
  installation.writeWork("runs.jsonl", old);
  fs::copy_file(installation.work() / "runs.jsonl", small / "runs.jsonl");
  {
    // The rest of the disk taken, but for less than an entry.
    std::ofstream filler(small / "filler", std::ios::binary);
    const std::string block(512, 'x');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
    }
  }
  const RunResult full = installation.analyze({"--history", (small / "runs.jsonl").string(), "1"});
  EXPECT_EQ(full.status, 110);
  EXPECT_NE(secondLine(full.err).find("No space left on device"), std::string::npos) << full.err;
  EXPECT_EQ(TempDir::readFile(small / "runs.jsonl"), old);
  EXPECT_EQ(std::distance(fs::directory_iterator(small), fs::directory_iterator()), 2);
  EXPECT_EQ(umount(small.c_str()), 0);
}

// The entry is added only once the page and the JSON are in place: a page
// that fails leaves a history as it was, and makes none that was not there.
TEST(History, IsAddedToOnlyAfterThePageAndTheJson) {
  Installation installation;
  installation.writeLog("Line1.Log", busyLog(1));
  ASSERT_EQ(installation.analyze({"--history", "runs.jsonl", "1"}).status, 0);
  const std::string kept = installation.readWork("runs.jsonl");
  for (const std::vector<std::string>& failing : {std::vector<std::string>{"--html", "missing/page.html"},
                                                  std::vector<std::string>{"--json", "missing/run.json"}}) {
    SCOPED_TRACE(failing.front());
    for (const char* history : {"runs.jsonl", "new.jsonl"}) {
      std::vector<std::string> args = failing;
      args.insert(args.end(), {"--history", history, "1"});
      EXPECT_EQ(installation.analyze(args).status, failing.front() == "--html" ? 108 : 109);
    }
    EXPECT_EQ(installation.readWork("runs.jsonl"), kept);
    EXPECT_FALSE(fs::exists(installation.work() / "new.jsonl"));
  }
}

// A trend of many runs names the days under its bars at even steps, as many
// as have room, the first run's first.
TEST(History, TrendsNameTheirDaysAtEvenSteps) {
  Installation installation;
  installation.writeLog("Line1.Log", busyLog(1));
  // Runs of 12 days, one a day: each labelled by its day alone.
  for (int run = 1; run <= 12; ++run) {
    const std::string day = "1996-12-" + std::string(run < 10 ? "0" : "") + std::to_string(run);
    ASSERT_EQ(installation.analyze({"--since", day, "--until", day, "--history", "runs.jsonl", "--html", "page.html",
                                    "1"}).status, 0);
  }
  const std::string page = installation.readWork("page.html");
  const std::size_t chart = page.find("<svg class=\"chart\" role=\"img\" aria-labelledby=\"trend-connects-title");
  ASSERT_NE(chart, std::string::npos);
  const std::string svg = page.substr(chart, page.find("</svg>", chart) - chart);
  std::size_t days = 0;
  for (std::size_t at = svg.find("\" y=\"134\">"); at != std::string::npos; at = svg.find("\" y=\"134\">", at + 1)) ++days;
  EXPECT_EQ(days, 6u);  // 12 runs, room for 6 days: every second run's
  EXPECT_NE(svg.find("<text x=\"60\" y=\"134\">1996-12-01</text>"), std::string::npos);  // the first under the first bar
}

// The history's lock taken as another run takes it; the descriptor that
// holds it, or -1.
int lockedByAnotherRun(const Installation& installation, const std::string& name) {
  const int held = open((installation.work() / name).c_str(), O_RDONLY | O_CLOEXEC);
  if (held >= 0 && flock(held, LOCK_EX) != 0) {
    close(held);
    return -1;
  }
  return held;
}

// How far back a history is read, and what is told of a line that is no
// entry: the 89 runs before this one are read, no further; an entry of
// exactly 1 MiB is one; a bad line is named by its own number in a file of
// many read blocks.
TEST(History, IsReadBackAsFarAsItsTrendsAndNoFurther) {
  Installation installation;
  installation.writeLog("Line1.Log", busyLog(1));
  ASSERT_EQ(installation.analyze({"--history", "one.jsonl", "1"}).status, 0);
  const std::string entry = installation.readWork("one.jsonl");
  const auto entries = [&entry](int count) {
    std::string lines;
    for (int i = 0; i < count; ++i) lines += entry;
    return lines;
  };
  const struct {
    const char* what;
    std::string history;
    int status;
    std::string second;  // the end of the error's second line, when it fails
  } cases[] = {
      {"a bad first line before 89 entries", "not an entry\n" + entries(89), 0, ""},
      {"a bad first line before 88 entries", "not an entry\n" + entries(88), 110,
       "line 1 is no entry of VeltoLA's history"},
      {"a bad line 31 among 50", entries(30) + "not an entry\n" + entries(20), 110,
       "line 31 is no entry of VeltoLA's history"},
      // 1 MiB exactly, the longest an entry may be, as the last line without
      // its line feed: the last 16 of the 64 KiB reads from the end hold it
      // whole, and the read before it its line feed.
      {"an entry of 1 MiB after another",
       entry + entry.substr(0, 1) + std::string(1024 * 1024 - entry.size() + 1, ' ') +
           entry.substr(1, entry.size() - 2),
       0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    installation.writeWork("h.jsonl", c.history);
    const RunResult run = installation.analyze({"--history", "h.jsonl", "1"});
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.status != 0) {
      EXPECT_NE(secondLine(run.err).find(c.second), std::string::npos) << run.err;
      EXPECT_EQ(installation.readWork("h.jsonl"), c.history);
    }
  }
}

// A history renamed away while the run waits for its lock, a new one made
// in its place: the entry goes to the history of that name, the one moved
// away kept as it was.
TEST(History, MovedAwayWhileTheRunWaitsTheEntryGoesToTheNewOne) {
  if (underWine()) GTEST_SKIP() << "a POSIX host's file locks";
  Installation installation;
  installation.writeLog("Line1.Log", busyLog(1));
  ASSERT_EQ(installation.analyze({"--history", "h.jsonl", "1"}).status, 0);
  const std::string before = installation.readWork("h.jsonl");
  const int held = lockedByAnotherRun(installation, "h.jsonl");
  ASSERT_GE(held, 0);
  RunResult run;
  std::thread waiting([&] { run = installation.analyze({"--history", "h.jsonl", "1"}); });
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  fs::rename(installation.work() / "h.jsonl", installation.work() / "h.jsonl.1");
  installation.writeWork("h.jsonl", "");
  close(held);
  waiting.join();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(installation.readWork("h.jsonl.1"), before);
  EXPECT_EQ(linesOf(installation.readWork("h.jsonl")), 1u);
}

// A history whose lock another run holds past the wait ends the run with
// 110 and says so, the history as it was.
TEST(History, WhoseLockAnotherRunHoldsEndsTheRunAfterItsWait) {
  if (underWine()) GTEST_SKIP() << "a POSIX host's file locks";
  Installation installation;
  installation.writeLog("Line1.Log", busyLog(1));
  ASSERT_EQ(installation.analyze({"--history", "h.jsonl", "1"}).status, 0);
  const std::string before = installation.readWork("h.jsonl");
  const int held = lockedByAnotherRun(installation, "h.jsonl");
  ASSERT_GE(held, 0);
  const RunResult run = installation.analyze({"--history", "h.jsonl", "1"});
  close(held);
  EXPECT_EQ(run.status, 110);
  EXPECT_EQ(secondLine(run.err), "VeltoLA: " + (installation.work() / "h.jsonl").string() +
                                     ": another VeltoLA run is adding to it - run again when it ends\n");
  EXPECT_EQ(installation.readWork("h.jsonl"), before);
}

}  // namespace
