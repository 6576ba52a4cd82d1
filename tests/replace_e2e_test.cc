// How a file replaced whole fails, end to end: each step of the
// replacement made to fail (a preloaded library fails the C library's call),
// a rename the kernel refuses, and whose the new file and the files beside
// left by others are.
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <utility>
#include <vector>
#include <string>
#include <chrono>
#include <thread>

#include "installation.h"

namespace {

namespace fs = std::filesystem;

bool isRoot() { return geteuid() == 0; }

const std::set<std::string> kReportsAndPatterns = {"VeltoLA.Cfg", "Connects.Txt", "BBS.Txt",
                                                   "Mail.Txt",    "File.Txt",     "Excemption.Txt"};

// The analyzer run with one C library call failing.
RunResult runFailing(const Installation& installation, const std::string& call, const RunOptions& base = {}) {
  RunOptions options = base;
  options.environment = {"LD_PRELOAD=" VELTO_FAIL_CALLS, "VELTO_FAIL=" + call,
                         // The sanitizers' runtime must otherwise be loaded first.
                         "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"};
  return installation.analyze({"1"}, options);
}

// The options of a run with one C library call failing.
RunOptions failingCall(const std::string& call) {
  RunOptions options;
  options.environment = {"LD_PRELOAD=" VELTO_FAIL_CALLS, "VELTO_FAIL=" + call,
                         "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"};
  return options;
}

bool anyBeside(const Installation& installation) {
  const std::set<std::string> names = installation.workEntries();
  return std::any_of(names.begin(), names.end(), [](const std::string& n) { return n.starts_with(".velto-"); });
}

// A file beside that cannot be asked what it is is removed at once: once,
// the run makes another and ends 0; for good, each one tried is removed and
// the run fails with the file's status, leaving none behind.
TEST(ReplacementSteps, AFileBesideThatCannotBeAskedWhatItIsIsRemovedAtOnce) {
  if (underWine()) GTEST_SKIP() << "a library preloaded into a POSIX program";
  Installation installation;
  installation.writeLog("Line1.Log", logLine("File request") + "\r\n");
  installation.writeWork("Lang.Txt", "#100\r\nNew caller\r\n");
  RunResult run = installation.analyze({"1"}, failingCall("fstat-beside-once"));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(anyBeside(installation));
  installation.writeWork("Connects.Txt", "the old report");
  run = installation.analyze({"1"}, failingCall("fstat-beside"));
  EXPECT_EQ(run.status, 102);
  EXPECT_EQ(installation.readWork("Connects.Txt"), "the old report");
  EXPECT_FALSE(anyBeside(installation));
  run = installation.create({"Lang.Txt"}, failingCall("fstat-beside"));
  EXPECT_EQ(run.status, 101);
  EXPECT_FALSE(anyBeside(installation));
}

// Every file a run makes is private from its first moment: a watcher that
// looks at each new name in the folder as soon as it appears finds each
// file beside private (0600), or, just before its rename, already whole
// with its final mode.
TEST(ReplacementSteps, EveryFileARunMakesIsPrivateFromItsFirstMoment) {
  if (underWine()) GTEST_SKIP() << "inotify";
  Installation installation;
  std::string log;
  for (int i = 0; i < 3000; ++i) log += logLine("File request") + "\r\n" + logLine("CONNECT 2400") + "\r\n";
  installation.writeLog("Line1.Log", log);
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, installation.work().c_str(), IN_CREATE | IN_MOVED_TO), 0);
  std::atomic<bool> done{false};
  struct Seen {
    std::string name;
    unsigned mode;
    std::uintmax_t size;
  };
  std::vector<Seen> seen;  // as first seen
  std::thread watcher([&] {
    alignas(inotify_event) char events[4096];
    while (!done) {
      const ssize_t got = read(watch, events, sizeof events);
      if (got <= 0) {
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        continue;
      }
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        struct stat status {};
        if (event->len > 0 && stat((installation.work() / event->name).c_str(), &status) == 0)
          seen.push_back({event->name, static_cast<unsigned>(status.st_mode & 07777),
                          static_cast<std::uintmax_t>(status.st_size)});
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  });
  // Each write to a file beside waits first, so that the watcher sees it as
  // it is written.
  const RunResult run = installation.analyze({"--html", "p.html", "--json", "r.json", "--history", "h.jsonl", "1"},
                                             failingCall("beside-write-delay"));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  done = true;
  watcher.join();
  close(watch);
  ASSERT_EQ(run.status, 0) << run.err;
  std::set<std::uintmax_t> finalSizes;
  for (const std::string& name : installation.workEntries()) finalSizes.insert(fs::file_size(installation.work() / name));
  std::size_t besides = 0;
  for (const Seen& file : seen) {
    if (!file.name.starts_with(".velto-")) continue;
    ++besides;
    if (file.mode == 0600u) continue;
    EXPECT_TRUE(finalSizes.count(file.size) == 1 && file.size > 0)
        << file.name << " was " << std::oct << file.mode << std::dec << " at " << file.size << " bytes";
  }
  EXPECT_GE(besides, 5u) << "the watcher saw too few files beside";
}

// An interrupt while a file beside, whole and closed, waits for its rename
// (its lock held by a second descriptor) removes it: the handler checks the
// name against that descriptor.
TEST(ReplacementSteps, AnInterruptBeforeTheRenameLeavesNoFileBeside) {
  if (underWine()) GTEST_SKIP() << "a library preloaded into a POSIX program";
  Installation installation;
  installation.writeLog("Line1.Log", logLine("File request") + "\r\n");
  RunOptions options = failingCall("rename-delay");
  options.interruptAfter = std::chrono::milliseconds(250);
  const RunResult run = installation.analyze({"1"}, options);
  EXPECT_EQ(run.status, 128 + SIGINT);
  EXPECT_FALSE(anyBeside(installation));
}

// A step of storing the file that fails fails the report: its status and
// message with the host's reason, the old report kept byte for byte, and
// nothing left beside it.
TEST(ReplacementSteps, AFailedStepKeepsTheOldFile) {
  if (underWine()) GTEST_SKIP() << "a library preloaded into a POSIX program";
  Installation installation;
  installation.writeLog("Line1.Log", logLine("File request") + "\r\n");
  ASSERT_EQ(installation.analyze({"1"}).status, 0);
  installation.writeWork("Connects.Txt", "the old report");
  const std::string expectedStart =
      "***ERROR: Cannot open Connects.Txt for write!***\nVeltoLA: " + (installation.work() / "Connects.Txt").string();
  for (const char* call : {"fsync", "renameat"}) {
    SCOPED_TRACE(call);
    const RunResult run = runFailing(installation, call);
    EXPECT_EQ(run.status, 102);
    EXPECT_EQ(run.err, expectedStart + ": Input/output error\n");
    EXPECT_EQ(installation.readWork("Connects.Txt"), "the old report");
    EXPECT_EQ(installation.workEntries(), kReportsAndPatterns);
  }
  // The directory that could not be stored after the rename: the new report
  // is in place, and the run says it may not survive a crash.
  const RunResult unsynced = runFailing(installation, "fsync-directory");
  EXPECT_EQ(unsynced.status, 102);
  EXPECT_EQ(unsynced.err,
            expectedStart + ": the new file is in place, but its folder could not be stored: Input/output error\n");
  EXPECT_NE(installation.readWork("Connects.Txt"), "the old report");
  EXPECT_EQ(installation.workEntries(), kReportsAndPatterns);
}

// Written in place (a directory the user may not add to), a file that
// cannot be emptied is not written at all, and one that cannot be stored
// fails the report.
TEST(ReplacementSteps, AFileThatCannotBeEmptiedIsNotWrittenInPlace) {
  if (underWine()) GTEST_SKIP() << "POSIX permission bits and a preloaded library";
  Installation installation;
  installation.writeLog("Line1.Log", logLine("File request") + "\r\n");
  installation.writeWork("Connects.Txt", "the old report, longer than nothing");
  installation.giveToNobody();
  RunOptions nobody;
  nobody.unprivileged = true;
  fs::permissions(installation.work(), fs::perms::owner_read | fs::perms::owner_exec);
  const RunResult run = runFailing(installation, "ftruncate", nobody);
  const RunResult unstored = runFailing(installation, "fsync", nobody);
  fs::permissions(installation.work(), fs::perms::owner_all);
  EXPECT_EQ(run.status, 102);
  EXPECT_EQ(run.err.substr(0, 49), "***ERROR: Cannot open Connects.Txt for write!***\n");
  EXPECT_EQ(unstored.status, 102);
  EXPECT_EQ(unstored.err, "***ERROR: Cannot open Connects.Txt for write!***\nVeltoLA: " +
                              (installation.work() / "Connects.Txt").string() + ": Input/output error\n");
}

// Another user's file in a sticky directory may not be renamed over: the
// kernel refuses the rename, and the run says so instead of counting it
// done.
TEST(ReplacementSteps, ARenameTheKernelRefusesFailsTheReport) {
  if (underWine()) GTEST_SKIP() << "POSIX ownership";
  if (!isRoot()) GTEST_SKIP() << "root's file for an unprivileged run to meet";
  Installation installation;
  installation.writeLog("Line1.Log", logLine("File request") + "\r\n");
  installation.giveToNobody();
  // The directory root's, so that only a file's owner may rename over it.
  ASSERT_EQ(chown(installation.work().c_str(), 0, 0), 0);
  fs::permissions(installation.work(), static_cast<fs::perms>(01777));
  installation.writeWork("Connects.Txt", "root's report");
  ASSERT_EQ(chown((installation.work() / "Connects.Txt").c_str(), 0, 0), 0);
  fs::permissions(installation.work() / "Connects.Txt", static_cast<fs::perms>(0666));
  RunOptions nobody;
  nobody.unprivileged = true;
  const RunResult run = installation.analyze({"1"}, nobody);
  EXPECT_EQ(run.status, 102);
  EXPECT_EQ(run.err, "***ERROR: Cannot open Connects.Txt for write!***\nVeltoLA: " +
                         (installation.work() / "Connects.Txt").string() + ": Operation not permitted\n");
  EXPECT_EQ(installation.readWork("Connects.Txt"), "root's report");
  EXPECT_EQ(installation.workEntries(), (std::set<std::string>{"VeltoLA.Cfg", "Connects.Txt"}));
}

// The new file keeps the old one's group and mode but is the run's own:
// a file the run makes is never handed to another user.  A file beside of
// another user's, or of a process still running, is left alone.
TEST(ReplacementSteps, TheNewFileIsTheRunsOwnWithTheOldMode) {
  if (underWine()) GTEST_SKIP() << "POSIX ownership";
  if (!isRoot()) GTEST_SKIP() << "giving a file to another user needs root";
  Installation installation;
  installation.writeLog("Line1.Log", logLine("File request") + "\r\n");
  installation.writeWork("Connects.Txt", "nobody's report");
  ASSERT_EQ(chown((installation.work() / "Connects.Txt").c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(chmod((installation.work() / "Connects.Txt").c_str(), 0640), 0);
  // A process id that no process has: the largest there can be.
  const std::string others = ".velto-4194303-0.tmp";
  installation.writeWork(others, "nobody's file beside");
  ASSERT_EQ(chown((installation.work() / others).c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(installation.analyze({"1"}).status, 0);
  struct stat status {};
  ASSERT_EQ(stat((installation.work() / "Connects.Txt").c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, 0u);
  EXPECT_EQ(status.st_gid, kNobody);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_NE(installation.readWork("Connects.Txt"), "nobody's report");
  EXPECT_EQ(installation.readWork(others), "nobody's file beside");
}

// A directory whose reading fails is no directory without the name sought:
// the run fails with the log's status, and never goes on up to the drive of
// another installation above.
TEST(Lookups, ADirectoryThatCannotBeReadIsNoMissingName) {
  if (underWine()) GTEST_SKIP() << "a library preloaded into a POSIX program";
  Installation installation;
  installation.writeLog("Line1.Log", logLine("File request") + "\r\n");  // another installation's
  const fs::path inner = installation.drive() / "inner";
  fs::create_directories(inner / "velto" / "LogFiles");
  fs::create_directories(inner / "work");
  std::ofstream(inner / "velto" / "LogFiles" / "Line1.Log") << logLine("Calling 5551234") << "\r\n";
  fs::copy_file(installation.work() / "VeltoLA.Cfg", inner / "work" / "VeltoLA.Cfg");
  RunOptions options;
  options.environment = {"LD_PRELOAD=" VELTO_FAIL_CALLS, "VELTO_FAIL=readdir",
                         "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"};
  const RunResult run = runProgram(VELTO_LA_PATH, {"1"}, inner / "work", options);
  EXPECT_EQ(run.status, 101);
  EXPECT_EQ(firstLine(run.err), "***ERROR: Cannot open \\Velto\\LogFiles\\Line1.Log for read!***\n");
  EXPECT_FALSE(fs::exists(inner / "work" / "Connects.Txt"));
}

// A FIFO the operator made, swapped for a file between its judging and the
// open that waits for its reader, is refused: it is no longer what was
// judged, and the reason says so.
TEST(ReplacementSteps, AFifoSwappedForAFileBeforeItsWaitingOpenIsRefused) {
  if (underWine()) GTEST_SKIP() << "a library preloaded into a POSIX program";
  Installation installation;
  installation.writeLog("Line1.Log", logLine("File request") + "\r\n");
  ASSERT_EQ(mkfifo((installation.work() / "page.html").c_str(), 0600), 0);
  RunOptions options;
  options.environment = {"LD_PRELOAD=" VELTO_FAIL_CALLS, "VELTO_FAIL=swap-fifo",
                         "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"};
  options.timeoutSeconds = 10;
  const RunResult run = installation.analyze({"--html", "page.html", "1"}, options);
  EXPECT_EQ(run.status, 108);
  EXPECT_EQ(secondLine(run.err),
            "VeltoLA: " + (installation.work() / "page.html").string() + ": refused: it was replaced while it was opened\n");
  EXPECT_EQ(installation.readWork("page.html"), "");
}

// The FIFO removed and another made in its place just before the waiting
// open, nobody's and with a reader already: a new inode, which the run's
// hold on the one it judged keeps from taking the old number, is refused,
// and nothing is written into it.
TEST(ReplacementSteps, AFifoSwappedForAnotherFifoIsRefused) {
  if (underWine()) GTEST_SKIP() << "a library preloaded into a POSIX program";
  Installation installation;
  installation.writeLog("Line1.Log", logLine("File request") + "\r\n");
  ASSERT_EQ(mkfifo((installation.work() / "page.html").c_str(), 0600), 0);
  RunOptions options = failingCall("swap-fifo-for-fifo");
  options.timeoutSeconds = 10;
  const RunResult run = installation.analyze({"--html", "page.html", "1"}, options);
  EXPECT_EQ(run.status, 108);
  EXPECT_EQ(secondLine(run.err),
            "VeltoLA: " + (installation.work() / "page.html").string() + ": refused: it was replaced while it was opened\n");
}

// A history that another run makes between this run's finding none and its
// making one is opened as the file that run made, and added to.
TEST(HistorySteps, AHistoryMadeByAnotherRunJustBeforeIsAddedTo) {
  if (underWine()) GTEST_SKIP() << "a library preloaded into a POSIX program";
  Installation installation;
  installation.writeLog("Line1.Log", logLine("File request") + "\r\n");
  RunOptions options;
  options.environment = {"LD_PRELOAD=" VELTO_FAIL_CALLS, "VELTO_FAIL=made-first",
                         "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"};
  const RunResult run = installation.analyze({"--history", "h.jsonl", "1"}, options);
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string history = installation.readWork("h.jsonl");
  EXPECT_EQ(std::count(history.begin(), history.end(), '\n'), 1) << history;
  EXPECT_TRUE(history.starts_with("{")) << history;
}

// Two runs that both find no history: the one held for a second before its
// lock loses nothing; the history holds both entries, whichever made it.
TEST(HistorySteps, ARunHeldBeforeItsLockLosesNoEntry) {
  if (underWine()) GTEST_SKIP() << "a library preloaded into a POSIX program";
  Installation installation;
  installation.writeLog("Line1.Log", logLine("File request") + "\r\n");
  RunResult held;
  std::thread heldRun([&] { held = installation.analyze({"--history", "h.jsonl", "1"}, failingCall("lock-delay")); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const RunResult other = installation.analyze({"--history", "h.jsonl", "1"});
  heldRun.join();
  EXPECT_EQ(held.status, 0) << held.err;
  EXPECT_EQ(other.status, 0) << other.err;
  const std::string history = installation.readWork("h.jsonl");
  EXPECT_EQ(std::count(history.begin(), history.end(), '\n'), 2) << history;
  EXPECT_FALSE(anyBeside(installation));
}

}  // namespace
