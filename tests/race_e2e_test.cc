// What another user can do to a run in a directory every user may write,
// end to end: swap names while the run replaces them, plant second names of
// a root file, and what a run killed or run ten at a time leaves behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "installation.h"

namespace {

namespace fs = std::filesystem;

bool isRoot() { return geteuid() == 0; }

// A log with something in every report.
std::string busyLog(int line) {
  std::string log;
  for (int i = 0; i <= line; ++i) log += logLine("File request") + "\r\n";
  log += logLine("CONNECT 2400") + "\r\n";
  return log;
}

// A process of nobody's that, until it is stopped, keeps swapping each of
// names in dir between absent, its own file, a link to a victim of root's
// and a link to root's FIFO that nobody reads: what would make a run that
// decides on names write the victim, or wait for ever.
class Racer {
 public:
  Racer(const fs::path& dir, std::vector<std::string> names, const fs::path& victim, const fs::path& fifo) {
    pid_ = fork();
    if (pid_ != 0) return;
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(1);
    const std::string spare = (dir / ".racer").string();
    for (unsigned round = 0;; ++round) {
      for (const std::string& name : names) {
        const std::string path = (dir / name).string();
        switch (round % 4) {
          case 0: unlink(path.c_str()); break;
          case 1: close(open(path.c_str(), O_WRONLY | O_CREAT, 0666)); break;
          case 2:
            unlink(spare.c_str());
            if (symlink(victim.c_str(), spare.c_str()) == 0) rename(spare.c_str(), path.c_str());
            break;
          default:
            unlink(spare.c_str());
            if (symlink(fifo.c_str(), spare.c_str()) == 0) rename(spare.c_str(), path.c_str());
        }
      }
    }
  }
  ~Racer() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_;
};

// A sticky directory every user may write, below directories nobody may
// enter, with a victim file and a FIFO of root's beside it.
struct SharedWork {
  Installation installation;
  fs::path victim;
  fs::path fifo;

  SharedWork() {
    fs::permissions(installation.drive().parent_path(), static_cast<fs::perms>(0755));
    fs::permissions(installation.drive(), static_cast<fs::perms>(0755));
    fs::permissions(installation.work(), static_cast<fs::perms>(01777));
    victim = installation.drive() / "victim";
    fifo = installation.drive() / "fifo";
    TempDir::readFile(victim);
    std::ofstream(victim) << "root's own file\n";
    fs::permissions(victim, static_cast<fs::perms>(0644));
    mkfifo(fifo.c_str(), 0622);
  }
};

// Runs the program over and over while nobody races its outputs: nothing
// is ever written through, no run waits, and each ends complete or with an
// output's status.
void raceRuns(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& names,
              const std::set<int>& statuses, int runs) {
  SharedWork shared;
  shared.installation.writeLog("Line1.Log", busyLog(1));
  shared.installation.writeWork("Language.Txt", "#100\r\nNew caller\r\n");
  int complete = 0;
  {
    const Racer racer(shared.installation.work(), names, shared.victim, shared.fifo);
    RunOptions options;
    options.timeoutSeconds = 10;
    for (int i = 0; i < runs; ++i) {
      const RunResult run = runProgram(program, args, shared.installation.work(), options);
      ASSERT_TRUE(statuses.contains(run.status)) << "run " << i << ": " << run.status << "\n" << run.err;
      complete += run.status == 0;
    }
  }
  EXPECT_EQ(TempDir::readFile(shared.victim), "root's own file\n");
  std::cout << "[   raced  ] " << runs << " runs, " << complete << " complete\n";
}

TEST(RacedOutputs, NothingAnotherUserSwapsInIsWrittenThrough) {
  if (underWine()) GTEST_SKIP() << "POSIX ownership and links";
  if (!isRoot()) GTEST_SKIP() << "another user's process is made with setuid, which needs root";
  raceRuns(VELTO_LA_PATH, {"--html", "page.html", "--json", "run.json", "1"},
           {"Connects.Txt", "BBS.Txt", "Mail.Txt", "File.Txt", "Excemption.Txt", "page.html", "run.json"},
           // 255: two outputs were one file when the run looked, as the racer
           // may make them.
           {0, 102, 103, 104, 105, 107, 108, 109, 255}, 1000);
  raceRuns(VELTO_LACFG_PATH, {"Language.Txt"}, {"VeltoLA.Cfg"}, {0, 101}, 1000);
}

// A second name of root's file, planted in a shared directory, is refused
// whoever owns it: writing it would write that file.
TEST(RacedOutputs, ASecondNameOfAFileInASharedDirectoryIsRefused) {
  if (underWine()) GTEST_SKIP() << "POSIX links";
  if (!isRoot()) GTEST_SKIP() << "a shared directory's other users need root";
  SharedWork shared;
  Installation& installation = shared.installation;
  installation.writeLog("Line1.Log", busyLog(1));
  fs::permissions(shared.victim, static_cast<fs::perms>(0600));
  fs::create_hard_link(shared.victim, installation.work() / "Connects.Txt");
  const RunResult run = installation.analyze({"1"});
  EXPECT_EQ(run.status, 102);
  EXPECT_EQ(run.err, "***ERROR: Cannot open Connects.Txt for write!***\nVeltoLA: " +
                         (installation.work() / "Connects.Txt").string() +
                         ": refused: another user's entry in a shared directory\n");
  EXPECT_EQ(TempDir::readFile(shared.victim), "root's own file\n");

  fs::create_hard_link(shared.victim, installation.work() / "VeltoLA.Cfg.new");
  fs::rename(installation.work() / "VeltoLA.Cfg.new", installation.work() / "VeltoLA.Cfg");
  installation.writeWork("Language.Txt", "#100\r\nNew caller\r\n");
  EXPECT_EQ(installation.create({"Language.Txt"}).status, 101);
  EXPECT_EQ(TempDir::readFile(shared.victim), "root's own file\n");

  // Outside a shared directory a second name is the operator's own doing.
  fs::permissions(installation.work(), static_cast<fs::perms>(0755));
  EXPECT_EQ(installation.analyze({"1"}).status, 0);
  EXPECT_EQ(TempDir::readFile(shared.victim), "root's own file\n");  // replaced by name, not written through
}

// Each link of a chain is judged in its own directory: the operator's own
// link, from a private directory into a shared one, leads to a link another
// user planted there, which is not followed.
TEST(RacedOutputs, ALinkPlantedBehindTheOperatorsOwnIsNotFollowed) {
  if (underWine()) GTEST_SKIP() << "POSIX links";
  if (!isRoot()) GTEST_SKIP() << "another user's link is made with lchown, which needs root";
  SharedWork shared;
  Installation& installation = shared.installation;
  installation.writeLog("Line1.Log", busyLog(1));
  const fs::path sharedDir = installation.drive() / "shared";
  fs::create_directory(sharedDir);
  fs::permissions(sharedDir, static_cast<fs::perms>(01777));
  const fs::path planted = sharedDir / "report";
  fs::create_symlink(shared.victim, planted);
  ASSERT_EQ(lchown(planted.c_str(), kNobody, kNobody), 0);
  fs::permissions(installation.work(), static_cast<fs::perms>(0755));
  fs::create_symlink(planted, installation.work() / "Connects.Txt");
  const RunResult run = installation.analyze({"1"});
  EXPECT_EQ(run.status, 102);
  EXPECT_EQ(TempDir::readFile(shared.victim), "root's own file\n");
  // The same chain with root's link in the shared directory is followed.
  fs::remove(planted);
  fs::create_symlink(shared.victim, planted);
  EXPECT_EQ(installation.analyze({"1"}).status, 0);
  EXPECT_NE(TempDir::readFile(shared.victim).find("CONNECTS-SUMMARY"), std::string::npos);
}

// A run that is process 1 of a new PID namespace meets the file beside an
// earlier process 1 left: it is no file of this run's, and is neither
// taken nor removed.
TEST(EndedRuns, AFileBesideUnderTheRunsOwnIdIsSkipped) {
  if (underWine()) GTEST_SKIP() << "Linux PID namespaces";
  if (!isRoot()) GTEST_SKIP() << "a new PID namespace needs root";
  Installation installation;
  installation.writeWork("Language.Txt", "#100\r\nNew caller\r\n");
  installation.writeWork(".velto-1-0.tmp", "left by an earlier process 1, with its old tail");
  const RunResult run = runProgram("/usr/bin/unshare", {"--pid", "--fork", VELTO_LACFG_PATH, "Language.Txt"},
                                   installation.work());
  if (run.status != 0 && run.err.find("unshare") != std::string::npos)
    GTEST_SKIP() << "this host makes no PID namespace: " << run.err;
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(installation.readWork("VeltoLA.Cfg").substr(0, 9), "CONNECT\r\n");
  EXPECT_EQ(installation.readWork("VeltoLA.Cfg").find("old tail"), std::string::npos);
  EXPECT_EQ(installation.readWork(".velto-1-0.tmp"), "left by an earlier process 1, with its old tail");
}

// Ten runs of three lines at once in one directory: every report is one
// run's whole report, never a mix.
TEST(ConcurrentRuns, EachReportIsOneRunsWhole) {
  if (underWine()) GTEST_SKIP() << "runs at once under one Wine server";
  Installation installation;
  std::set<std::string> expected[5];
  const char* const names[5] = {"Connects.Txt", "BBS.Txt", "Mail.Txt", "File.Txt", "Excemption.Txt"};
  for (int line = 1; line <= 3; ++line) {
    std::string log = busyLog(line * 40);
    for (int i = 0; i < line * 300; ++i) log += logLine("BBS session started") + "\r\n" +
                                                logLine("name" + std::to_string(i) + ".zip 10 bytes apx.") + "\r\n" +
                                                logLine("FIN: 1000 bytes 1 min 2 sec") + "\r\n";
    installation.writeLog("Line" + std::to_string(line) + ".Log", log);
    ASSERT_EQ(installation.analyze({std::to_string(line)}).status, 0);
    for (int r = 0; r < 5; ++r) expected[r].insert(installation.readWork(names[r]));
  }
  for (int round = 0; round < 20; ++round) {
    std::vector<std::thread> runs;
    std::atomic<int> failed{0};
    for (int i = 0; i < 10; ++i)
      runs.emplace_back([&, i] { failed += installation.analyze({std::to_string(1 + i % 3)}).status != 0; });
    for (std::thread& run : runs) run.join();
    EXPECT_EQ(failed, 0);
    for (int r = 0; r < 5; ++r) EXPECT_TRUE(expected[r].contains(installation.readWork(names[r]))) << names[r];
    EXPECT_EQ(installation.workEntries().size(), 6u);
  }
}

// A run ended by a signal while its file beside is open removes it; one
// killed outright leaves it, and the next run that replaces a file there
// removes it.
TEST(EndedRuns, LeaveNoFileBeside) {
  if (underWine()) GTEST_SKIP() << "POSIX signals and FIFOs";
  for (const char* signal : {"TERM", "INT", "HUP", "KILL"}) {
    SCOPED_TRACE(signal);
    Installation installation;
    installation.writeWork("VeltoLA.Cfg", "old patterns\r\n");
    const fs::path fifo = installation.work() / "Lang.Fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A writer that gives more than the first block of the file and then
    // holds it open, so that the run waits for the rest with its file beside
    // made.
    std::atomic<bool> ended{false};
    std::thread writer([&] {
      const int fd = open(fifo.c_str(), O_WRONLY);
      std::string start = "#100\r\nNew caller\r\n";
      while (start.size() < 40 * 1024) start += "A line of the language file that holds no entry sought.\r\n";
      EXPECT_EQ(write(fd, start.data(), start.size()), static_cast<ssize_t>(start.size()));
      while (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      close(fd);
    });
    const RunResult run = runProgram("/usr/bin/timeout", {"-s", signal, "1", VELTO_LACFG_PATH, "Lang.Fifo"},
                                     installation.work());
    ended = true;
    writer.join();
    EXPECT_EQ(installation.readWork("VeltoLA.Cfg"), "old patterns\r\n");
    const std::set<std::string> left = installation.workEntries();
    if (std::string_view(signal) != "KILL") {
      EXPECT_EQ(run.status, 124);
      EXPECT_EQ(left, (std::set<std::string>{"Lang.Fifo", "VeltoLA.Cfg"}));
      continue;
    }
    EXPECT_EQ(left.size(), 3u);
    installation.writeWork("Language.Txt", "#100\r\nNew caller\r\n");
    EXPECT_EQ(installation.create({"Language.Txt"}).status, 0);
    EXPECT_EQ(installation.workEntries(), (std::set<std::string>{"Lang.Fifo", "Language.Txt", "VeltoLA.Cfg"}));
  }
}

// An output named as an input, a report or the other output is refused
// before the log is read, and nothing is written.
TEST(OutputClashes, AreRefusedWithTheUsageText) {
  struct Clash {
    std::vector<std::string> args;
    std::string named;
  };
  const Clash clashes[] = {
      {{"--html", "../Velto/LogFiles/Line1.Log", "1"}, "../Velto/LogFiles/Line1.Log: --html would overwrite the log"},
      {{"--html", "../Velto/LogFiles/LINE1.LOG", "1"}, "../Velto/LogFiles/LINE1.LOG: --html would overwrite the log"},
      {{"--json", "VeltoLA.Cfg", "1"}, "VeltoLA.Cfg: --json would overwrite the pattern file"},
      {{"--json", "veltola.cfg", "1"}, "veltola.cfg: --json would overwrite the pattern file"},
      {{"--json", "./Connects.Txt", "1"}, "./Connects.Txt: --json would overwrite the report Connects.Txt"},
      {{"--html", "x", "--json", "x", "1"}, "x: --json would overwrite the file of --html"},
      {{"--html", "log-link", "1"}, "log-link: --html would overwrite the log"},
  };
  for (const Clash& clash : clashes) {
    SCOPED_TRACE(clash.named);
    if (underWine() && clash.args[1] == "log-link") continue;
    Installation installation;
    installation.writeLog("Line1.Log", busyLog(1));
    if (!underWine()) fs::create_symlink("../Velto/LogFiles/Line1.Log", installation.work() / "log-link");
    const RunResult run = installation.analyze(clash.args);
    EXPECT_EQ(run.status, 255);
    EXPECT_TRUE(run.out.ends_with("Where A,B,C are the Lines NUMBERS to anaylize.\n")) << run.out;
    const std::string line = "VeltoLA: " + clash.named;
    EXPECT_EQ(run.err.substr(0, line.size()), line) << run.err;
    EXPECT_EQ(TempDir::readFile(installation.drive() / "Velto" / "LogFiles" / "Line1.Log"), busyLog(1));
    EXPECT_FALSE(fs::exists(installation.work() / "Connects.Txt"));
  }
}

}  // namespace
