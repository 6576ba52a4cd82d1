// Every component of every path judged, end to end: another user's folder
// or link on the way to an output, an input planted in a shared directory,
// a history raced between a file, a link and a FIFO, runs at once on one
// history, a live run's file beside seen from another PID namespace, and
// interrupts at any moment.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "installation.h"

namespace {

namespace fs = std::filesystem;

bool isRoot() { return geteuid() == 0; }

const char kSecret[] = "#100\r\nroot's secret words\r\n";

std::string oneRequest() { return logLine("File request") + "\r\n" + logLine("CONNECT 2400") + "\r\n"; }

// A working directory every user may write (sticky, like /tmp), with a
// private directory of root's beside it that holds a secret, and the means
// to plant nobody's entries.
struct SharedWork {
  Installation installation;
  fs::path work;
  fs::path secretDir;
  fs::path secret;

  SharedWork() : work(installation.work()) {
    fs::permissions(installation.drive().parent_path(), static_cast<fs::perms>(0755));
    fs::permissions(installation.drive(), static_cast<fs::perms>(0755));
    fs::permissions(work, static_cast<fs::perms>(01777));
    secretDir = installation.drive() / "private";
    fs::create_directory(secretDir);
    fs::permissions(secretDir, static_cast<fs::perms>(0700));
    secret = secretDir / "secret";
    std::ofstream(secret, std::ios::binary) << kSecret;
    fs::permissions(secret, static_cast<fs::perms>(0600));
    installation.writeLog("Line1.Log", oneRequest());
  }

  // nobody's link at name in the working directory, to target.
  void plantLink(const std::string& name, const fs::path& target) const {
    fs::remove_all(work / name);
    fs::create_symlink(target, work / name);
    EXPECT_EQ(lchown((work / name).c_str(), kNobody, kNobody), 0);
  }

  // Whether any file of the tree holds the secret's words, but the secret.
  bool secretLeaked() const {
    for (const auto& entry : fs::recursive_directory_iterator(installation.drive())) {
      if (entry.is_symlink() || !entry.is_regular_file() || entry.path() == secret) continue;
      if (TempDir::readFile(entry.path()).find("secret words") != std::string::npos) return true;
    }
    return false;
  }
  std::set<std::string> privateEntries() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(secretDir)) names.insert(entry.path().filename().string());
    return names;
  }
};

std::string refusal(const fs::path& path) {
  return "VeltoLA: " + path.string() + ": refused: another user's entry in a shared directory\n";
}

// Outputs under a folder of the path that is another user's: a link to
// root's private folder, or a folder of the other user's own.
TEST(JudgedPaths, AnotherUsersFolderOnTheWayToAnOutputIsRefused) {
  if (underWine()) GTEST_SKIP() << "POSIX ownership and links";
  if (!isRoot()) GTEST_SKIP() << "another user's links are made with lchown, which needs root";
  SharedWork shared;
  std::ofstream(shared.secretDir / "h.jsonl") << "root's own history\n";
  const struct {
    const char* option;
    const char* name;
    int status;
  } outputs[] = {{"--html", "page.html", 108}, {"--json", "run.json", 109}, {"--history", "h.jsonl", 110}};
  for (const bool link : {true, false}) {
    if (link) {
      shared.plantLink("sub", shared.secretDir);
    } else {
      fs::remove_all(shared.work / "sub");
      fs::create_directory(shared.work / "sub");
      ASSERT_EQ(chown((shared.work / "sub").c_str(), kNobody, kNobody), 0);
    }
    for (const auto& output : outputs) {
      SCOPED_TRACE(std::string(output.option) + (link ? " through a link" : " in a folder"));
      const RunResult run = shared.installation.analyze({output.option, std::string("sub/") + output.name, "1"});
      EXPECT_EQ(run.status, output.status);
      EXPECT_EQ(secondLine(run.err), refusal(shared.work / "sub" / output.name));
    }
  }
  EXPECT_EQ(shared.privateEntries(), (std::set<std::string>{"h.jsonl", "secret"}));
  EXPECT_EQ(TempDir::readFile(shared.secretDir / "h.jsonl"), "root's own history\n");
}

// A path that names one of the run's own descriptors is what the operator
// gave it, and is taken: an input read (a pipe too, searched from its start
// again where it must be), an output written where it stands.  "-" is
// standard output, the console's texts then on the error stream.
TEST(FileSeam, TheRunsOwnDescriptorsAreTaken) {
  if (underWine()) GTEST_SKIP() << "POSIX descriptors and /proc";
  Installation installation;
  installation.writeLog("Line1.Log", oneRequest());
  installation.writeWork("Lang.Txt", TempDir::readFile(fs::path(VELTO_SAMPLE_DIR) / "Language.Txt"));
  ASSERT_EQ(installation.create({"Lang.Txt"}).status, 0);
  const std::string patterns = installation.readWork("VeltoLA.Cfg");
  const auto shell = [&installation](const std::string& command) {
    return runProgram("/bin/bash", {"-c", command}, installation.work());
  };
  const std::string creator = VELTO_LACFG_PATH;
  const std::string analyzer = VELTO_LA_PATH;
  for (const std::string& command : {creator + " /dev/stdin < Lang.Txt", creator + " <(cat Lang.Txt)",
                                     creator + " /dev/fd/3 3< Lang.Txt", creator + " /proc/self/fd/0 < Lang.Txt"}) {
    SCOPED_TRACE(command);
    installation.writeWork("VeltoLA.Cfg", "old");
    const RunResult run = shell(command);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(installation.readWork("VeltoLA.Cfg"), patterns);
  }
  // An output on a descriptor: written as it stands, appended where it was
  // opened to append.
  installation.writeWork("given.json", "kept\n");
  RunResult run = shell(analyzer + " --json /dev/fd/3 1 3>>given.json");
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string given = installation.readWork("given.json");
  EXPECT_TRUE(given.starts_with("kept\n{\n  \"program\": \"VeltoLA\"")) << given.substr(0, 40);
  // "-": standard output holds the JSON alone.
  run = installation.analyze({"--json", "-", "1"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(run.out.starts_with("{\n  \"program\": \"VeltoLA\"")) << run.out.substr(0, 40);
  EXPECT_TRUE(run.out.ends_with("}\n"));
  EXPECT_TRUE(run.err.starts_with("VeltoLA-THE Log Analyzer for VeltoBASE\n")) << run.err.substr(0, 40);
  EXPECT_NE(run.err.find("CONNECTS-SUMMARY"), std::string::npos);
  run = installation.analyze({"--html", "-", "1"});
  EXPECT_TRUE(run.out.starts_with("<!DOCTYPE html>")) << run.out.substr(0, 40);
  // A descriptor open the other way is refused.
  run = shell(analyzer + " --json /dev/stdin 1 < /dev/null");
  EXPECT_EQ(run.status, 109);
  EXPECT_TRUE(secondLine(run.err).ends_with(": Bad file descriptor\n")) << run.err;
}

// Another user's regular file under an output's name in a shared folder is
// refused, unwritten, and keeps its owner, mode and bytes: taking it would
// give what the run writes to the user who planted it.
TEST(JudgedPaths, AnotherUsersFileUnderAnOutputsNameInASharedFolderIsRefused) {
  if (underWine()) GTEST_SKIP() << "POSIX ownership";
  if (!isRoot()) GTEST_SKIP() << "another user's files are made with chown, which needs root";
  SharedWork shared;
  const struct {
    const char* option;
    const char* name;
    int status;
  } outputs[] = {{"--html", "p.html", 108}, {"--json", "r.json", 109}, {"--history", "h.jl", 110}};
  for (const auto& output : outputs) {
    SCOPED_TRACE(output.option);
    const fs::path planted = shared.work / output.name;
    std::ofstream(planted) << "nobody's\n";
    ASSERT_EQ(chown(planted.c_str(), kNobody, kNobody), 0);
    fs::permissions(planted, static_cast<fs::perms>(0666));
    const RunResult run = shared.installation.analyze({output.option, output.name, "1"});
    EXPECT_EQ(run.status, output.status);
    EXPECT_EQ(secondLine(run.err), refusal(planted));
    struct stat status {};
    ASSERT_EQ(stat(planted.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, kNobody);
    EXPECT_EQ(status.st_mode & 07777, 0666u);
    EXPECT_EQ(TempDir::readFile(planted), "nobody's\n");
  }
  // The user's own file there is taken.
  std::ofstream(shared.work / "own.html") << "root's\n";
  EXPECT_EQ(shared.installation.analyze({"--html", "own.html", "1"}).status, 0);
  EXPECT_NE(TempDir::readFile(shared.work / "own.html"), "root's\n");
}

// Inputs planted in a shared directory as another user's links, FIFO or a
// second name of root's file are refused at once, and no byte of them is
// read anywhere.
TEST(JudgedPaths, InputsPlantedInASharedDirectoryAreRefusedUnread) {
  if (underWine()) GTEST_SKIP() << "POSIX ownership and links";
  if (!isRoot()) GTEST_SKIP() << "another user's links are made with lchown, which needs root";
  SharedWork shared;
  const fs::path work = shared.work;
  RunOptions options;
  options.timeoutSeconds = 10;

  // The language file: a link, another user's FIFO, a second name.
  fs::remove(work / "VeltoLA.Cfg");
  shared.plantLink("Language.Txt", shared.secret);
  RunResult run = shared.installation.create({"Language.Txt"}, options);
  EXPECT_EQ(run.status, 100);
  EXPECT_NE(run.err.find("refused: another user's entry"), std::string::npos) << run.err;
  fs::remove(work / "Language.Txt");
  ASSERT_EQ(mkfifo((work / "Language.Txt").c_str(), 0666), 0);
  ASSERT_EQ(lchown((work / "Language.Txt").c_str(), kNobody, kNobody), 0);
  EXPECT_EQ(shared.installation.create({"Language.Txt"}, options).status, 100);  // not waited on
  fs::remove(work / "Language.Txt");
  fs::create_hard_link(shared.secret, work / "Language.Txt");
  EXPECT_EQ(shared.installation.create({"Language.Txt"}, options).status, 100);
  EXPECT_FALSE(fs::exists(work / "VeltoLA.Cfg"));

  // The pattern file and the history.
  fs::remove(work / "Language.Txt");
  shared.plantLink("VeltoLA.Cfg", shared.secret);
  run = shared.installation.analyze({"1"}, options);
  EXPECT_EQ(run.status, 100);
  EXPECT_NE(run.err.find("refused: another user's entry"), std::string::npos) << run.err;
  fs::remove(work / "VeltoLA.Cfg");
  shared.installation.writeWork("VeltoLA.Cfg", patternFile(kTestPatterns));
  shared.plantLink("h.jsonl", shared.secret);
  run = shared.installation.analyze({"--history", "h.jsonl", "--html", "page.html", "1"}, options);
  EXPECT_EQ(run.status, 110);
  EXPECT_EQ(secondLine(run.err), refusal(work / "h.jsonl"));
  EXPECT_FALSE(fs::exists(work / "page.html"));

  // The log, in a shared folder of logs.
  fs::remove(work / "h.jsonl");
  const fs::path logs = shared.installation.drive() / "Velto" / "LogFiles";
  fs::permissions(logs, static_cast<fs::perms>(01777));
  fs::remove(logs / "Line1.Log");
  fs::create_symlink(shared.secret, logs / "Line1.Log");
  ASSERT_EQ(lchown((logs / "Line1.Log").c_str(), kNobody, kNobody), 0);
  run = shared.installation.analyze({"1"}, options);
  EXPECT_EQ(run.status, 101);
  EXPECT_EQ(secondLine(run.err), refusal(logs / "Line1.Log"));
  // --all looks the line logs up before it reads any: the same refusal.
  run = shared.installation.analyze({"--all"}, options);
  EXPECT_EQ(run.status, 101);
  EXPECT_EQ(secondLine(run.err), refusal(logs / "Line1.Log"));
  EXPECT_FALSE(shared.secretLeaked());
}

// Another user's Velto beside root's VELTO, in a shared directory: the
// drive found is refused, and the run says so.
TEST(JudgedPaths, AnotherUsersDriveBesideRootsIsRefusedSayingSo) {
  if (underWine()) GTEST_SKIP() << "POSIX ownership";
  if (!isRoot()) GTEST_SKIP() << "another user's folders are made with chown, which needs root";
  TempDir dir;
  const fs::path shared = dir.path() / "shared";
  fs::create_directories(shared / "VELTO" / "LogFiles");
  fs::create_directories(shared / "Velto" / "LogFiles");
  fs::permissions(dir.path(), static_cast<fs::perms>(0755));
  fs::permissions(shared, static_cast<fs::perms>(01777));
  std::ofstream(shared / "VELTO" / "LogFiles" / "Line1.Log") << oneRequest();
  std::ofstream(shared / "Velto" / "LogFiles" / "Line1.Log") << oneRequest();
  for (const auto& entry : fs::recursive_directory_iterator(shared / "Velto"))
    ASSERT_EQ(lchown(entry.path().c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(lchown((shared / "Velto").c_str(), kNobody, kNobody), 0);
  const fs::path work = shared / "work";
  fs::create_directory(work);
  std::ofstream(work / "VeltoLA.Cfg") << patternFile(kTestPatterns);
  const RunResult run = runProgram(VELTO_LA_PATH, {"1"}, work);
  EXPECT_EQ(run.status, 101);
  EXPECT_NE(secondLine(run.err).find("refused: another user's entry in a shared directory"), std::string::npos)
      << run.err;
}

// A process of nobody's that swaps the entry at path, until it is stopped,
// through the states given, one a round.
class Swapper {
 public:
  using Step = std::function<void(const std::string& path, const std::string& spare)>;
  Swapper(const fs::path& path, std::vector<Step> steps) {
    pid_ = fork();
    if (pid_ != 0) return;
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(1);
    const std::string spare = (path.parent_path() / ".swapper").string();
    for (unsigned round = 0;; ++round) steps[round % steps.size()](path.string(), spare);
  }
  ~Swapper() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_;
};

void linkInto(const fs::path& target, const std::string& path, const std::string& spare) {
  unlink(spare.c_str());
  if (symlink(target.c_str(), spare.c_str()) == 0) rename(spare.c_str(), path.c_str());
}

void removeAny(const std::string& path) {
  if (unlink(path.c_str()) != 0) rmdir(path.c_str());
}

// The folder of an output swapped between absent, another user's folder
// and a link to root's private folder: nothing is ever written there.
TEST(RacedPaths, AFolderSwappedForALinkIsNeverWrittenThrough) {
  if (underWine()) GTEST_SKIP() << "POSIX ownership and links";
  if (!isRoot()) GTEST_SKIP() << "another user's process is made with setuid, which needs root";
  SharedWork shared;
  int runs = 0;
  {
    const Swapper swapper(shared.work / "sub",
                          {[](const std::string& path, const std::string&) { removeAny(path); },
                           [](const std::string& path, const std::string&) { mkdir(path.c_str(), 0777); },
                           [](const std::string& path, const std::string&) { removeAny(path); },
                           [&](const std::string& path, const std::string& spare) {
                             linkInto(shared.secretDir, path, spare);
                           }});
    RunOptions options;
    options.timeoutSeconds = 10;
    for (; runs < 1000; ++runs) {
      const RunResult run =
          shared.installation.analyze({"--html", "sub/page.html", "--json", "sub/run.json", "1"}, options);
      ASSERT_TRUE(run.status == 108 || run.status == 109) << "run " << runs << ": " << run.status << "\n" << run.err;
    }
  }
  EXPECT_EQ(shared.privateEntries(), (std::set<std::string>{"secret"}));
}

// The history swapped between another user's file, a link to root's
// private history and another user's FIFO: no run reads root's history,
// none waits, and each ends complete or with the history's status.
TEST(RacedPaths, AHistorySwappedForALinkOrAFifoIsNeitherReadNorWaitedOn) {
  if (underWine()) GTEST_SKIP() << "POSIX ownership, links and FIFOs";
  if (!isRoot()) GTEST_SKIP() << "another user's process is made with setuid, which needs root";
  SharedWork shared;
  shared.installation.writeLog("Line2.Log", oneRequest());
  ASSERT_EQ(shared.installation.analyze({"--history", (shared.secretDir / "h.jsonl").string(), "2"}).status, 0);
  const std::string rootsHistory = TempDir::readFile(shared.secretDir / "h.jsonl");
  {
    const Swapper swapper(shared.work / "h.jsonl",
                          {[](const std::string& path, const std::string&) { removeAny(path); },
                           [](const std::string& path, const std::string&) {
                             close(open(path.c_str(), O_WRONLY | O_CREAT, 0666));
                           },
                           [&](const std::string& path, const std::string& spare) {
                             linkInto(shared.secretDir / "h.jsonl", path, spare);
                           },
                           [](const std::string& path, const std::string& spare) {
                             unlink(spare.c_str());
                             if (mkfifo(spare.c_str(), 0666) == 0) rename(spare.c_str(), path.c_str());
                           }});
    RunOptions options;
    options.timeoutSeconds = 10;
    for (int i = 0; i < 500; ++i) {
      const RunResult run = shared.installation.analyze({"--history", "h.jsonl", "1"}, options);
      ASSERT_TRUE(run.status == 0 || run.status == 110) << "run " << i << ": " << run.status << "\n" << run.err;
    }
  }
  EXPECT_EQ(TempDir::readFile(shared.secretDir / "h.jsonl"), rootsHistory);
  // What was written to the shared name holds only these runs' entries.
  const fs::path left = shared.work / "h.jsonl";
  if (fs::is_regular_file(fs::symlink_status(left))) {
    EXPECT_EQ(TempDir::readFile(left).find("Line2.Log"), std::string::npos);
  }
}

// Ten runs at once on one history, in rounds: every entry is kept.
TEST(ConcurrentRuns, KeepEveryHistoryEntry) {
  if (underWine()) GTEST_SKIP() << "runs at once under one Wine server";
  Installation installation;
  installation.writeLog("Line1.Log", oneRequest());
  for (int round = 0; round < 5; ++round) {
    std::vector<std::thread> runs;
    std::atomic<int> failed{0};
    for (int i = 0; i < 10; ++i)
      runs.emplace_back([&] { failed += installation.analyze({"--history", "h.jsonl", "1"}).status != 0; });
    for (std::thread& run : runs) run.join();
    EXPECT_EQ(failed, 0);
  }
  const std::string history = installation.readWork("h.jsonl");
  EXPECT_EQ(std::count(history.begin(), history.end(), '\n'), 50);
  EXPECT_EQ(installation.workEntries().size(), 7u);  // the reports, the pattern file, the history
}

// VeltoLACFG Language.Txt in the installation's work folder, in a PID
// namespace of its own (where it is PID 1, /proc its own).
RunResult createInNewPidNamespace(const Installation& installation) {
  return runProgram("/usr/bin/unshare", {"--pid", "--fork", "--mount-proc", VELTO_LACFG_PATH, "Language.Txt"},
                    installation.work());
}

// A run in another PID namespace replaces a file in the folder where a
// live run is writing its file beside: it cannot see that run's process,
// and keeps its file all the same, by its lock.
TEST(EndedRuns, ALiveRunsFileBesideIsKeptFromAnotherPidNamespace) {
  if (underWine()) GTEST_SKIP() << "Linux PID namespaces";
  if (!isRoot()) GTEST_SKIP() << "a new PID namespace needs root";
  Installation installation;
  installation.writeWork("Language.Txt", "#100\r\nNew caller\r\n");
  const fs::path fifo = installation.work() / "Lang.Fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The live run: its language file comes through a FIFO that is held open
  // after its first block, so that the run waits with its file beside made.
  std::atomic<bool> release{false};
  std::thread writer([&] {
    const int fd = open(fifo.c_str(), O_WRONLY);
    std::string start = "#100\r\nNew caller\r\n";
    while (start.size() < 40 * 1024) start += "A line of the language file that holds no entry sought.\r\n";
    EXPECT_EQ(write(fd, start.data(), start.size()), static_cast<ssize_t>(start.size()));
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    close(fd);
  });
  RunResult live;
  std::thread liveRun([&] { live = installation.create({"Lang.Fifo"}); });
  const auto besideFiles = [&] {
    std::set<std::string> names;
    for (const std::string& name : installation.workEntries())
      if (name.starts_with(".velto-")) names.insert(name);
    return names;
  };
  for (int i = 0; i < 500 && besideFiles().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const std::set<std::string> before = besideFiles();
  ASSERT_EQ(before.size(), 1u);
  const RunResult other = createInNewPidNamespace(installation);
  const std::set<std::string> after = besideFiles();
  release = true;
  writer.join();
  liveRun.join();
  if (other.status != 0 && other.err.find("unshare") != std::string::npos)
    GTEST_SKIP() << "this host makes no PID namespace: " << other.err;
  EXPECT_EQ(other.status, 0) << other.err;
  EXPECT_EQ(after, before);
  // The live run then ends, its file beside put in place.
  EXPECT_EQ(live.status, 0) << live.err;
  EXPECT_TRUE(besideFiles().empty());
}

// An interrupt at any moment of a run that replaces files leaves no file
// beside, nor a history that the run made.
TEST(EndedRuns, AnInterruptAtAnyMomentLeavesNothingBeside) {
  if (underWine()) GTEST_SKIP() << "POSIX signals";
  Installation installation;
  std::string log;
  for (int i = 0; i < 3000; ++i) log += oneRequest();
  installation.writeLog("Line1.Log", log);
  std::mt19937 random(20261226);
  for (int i = 0; i < 200; ++i) {
    const pid_t child = fork();
    if (child == 0) {
      if (chdir(installation.work().c_str()) != 0) _exit(1);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      execl(VELTO_LA_PATH, VELTO_LA_PATH, "--html", "page.html", "--json", "run.json", "--history", "new.jsonl", "1",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 40000));
    kill(child, SIGINT);
    int status = 0;
    waitpid(child, &status, 0);
    for (const std::string& name : installation.workEntries()) ASSERT_FALSE(name.starts_with(".velto-")) << name;
    if (fs::exists(installation.work() / "new.jsonl")) {
      ASSERT_NE(installation.readWork("new.jsonl"), "") << "run " << i << " left an empty history";
    }
    fs::remove(installation.work() / "new.jsonl");
  }
}

// An interrupt at any moment of a run that writes its page and JSON leaves
// no file beside, on either host: on Windows it is the Ctrl+C event, whose
// handler removes the files beside the run holds open (run under Wine).
TEST(EndedRuns, ACtrlCAtAnyMomentLeavesNothingBeside) {
  Installation installation;
  std::string log;
  for (int i = 0; i < 20000; ++i) log += oneRequest();
  installation.writeLog("Line1.Log", log);
  const auto took = std::chrono::steady_clock::now();
  ASSERT_EQ(installation.analyze({"--html", "page.html", "--json", "run.json", "1"}).status, 0);
  const auto runTime = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - took);
  std::mt19937 random(53);
  int interrupted = 0;
  for (int i = 0; i < 60; ++i) {
    RunOptions options;
    options.interruptAfter = std::chrono::microseconds(random() % static_cast<std::uint64_t>(runTime.count() + 1));
    const RunResult run = installation.analyze({"--html", "page.html", "--json", "run.json", "1"}, options);
    interrupted += run.status != 0;
    for (const std::string& name : installation.workEntries())
      ASSERT_FALSE(name.starts_with(".velto-")) << name << " after " << options.interruptAfter->count() << " us";
  }
  EXPECT_GT(interrupted, 0) << "no run was interrupted";
}

// Command lines whose outputs cannot be what they name: the creator's
// language file that is its own pattern file, and a folder named with a
// trailing slash as an output.
TEST(JudgedPaths, OutputsThatAreNoFileAreRefused) {
  Installation installation;
  installation.writeLog("Line1.Log", oneRequest());
  const std::string patterns = installation.readWork("VeltoLA.Cfg");
  for (const char* name : {"VeltoLA.Cfg", "veltola.cfg", "./VELTOLA.CFG"}) {
    SCOPED_TRACE(name);
    const RunResult run = installation.create({name});
    EXPECT_EQ(run.status, 255);
    EXPECT_TRUE(run.out.starts_with("VeltoLACFG Usage is:\n")) << run.out;
    EXPECT_EQ(run.err, "VeltoLACFG: " + std::string(name) + ": is the pattern file VeltoLA.Cfg, which the run replaces - VeltoLACFG --help shows the usage\n");
    EXPECT_EQ(installation.readWork("VeltoLA.Cfg"), patterns);
  }
  if (underWine()) return;  // Windows names a folder with a slash as it stands
  fs::create_directory(installation.work() / "adir");
  const RunResult run = installation.analyze({"--html", "adir/", "1"});
  EXPECT_EQ(run.status, 108);
  EXPECT_EQ(secondLine(run.err), "VeltoLA: " + (installation.work() / "adir").string() + ": Is a directory\n");
  EXPECT_TRUE(fs::is_empty(installation.work() / "adir"));
}

// What the file seam must keep doing whatever resolves the paths: a FIFO
// the operator made still gets the whole page through a slow reader,
// another user's FIFO is refused at once, the language file is opened
// before the pattern file, a file where the drive's folder should be says
// so.
TEST(FileSeam, AFifoOfTheOperatorsGetsTheWholePageThroughASlowReader) {
  if (underWine()) GTEST_SKIP() << "POSIX FIFOs";
  Installation installation;
  installation.writeLog("Line1.Log", oneRequest());
  const fs::path fifo = installation.work() / "page.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] {
    const int fd = open(fifo.c_str(), O_RDONLY);
    char block[512];
    for (ssize_t got; (got = read(fd, block, sizeof block)) > 0;) {
      received.append(block, static_cast<std::size_t>(got));
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    close(fd);
  });
  RunOptions options;
  options.timeoutSeconds = 30;
  const RunResult run = installation.analyze({"--html", "page.fifo", "1"}, options);
  reader.join();
  EXPECT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(installation.analyze({"--html", "page.html", "1"}).status, 0);
  EXPECT_EQ(received.size(), installation.readWork("page.html").size());
  EXPECT_TRUE(received.ends_with("</body>\n</html>\n"));
}

// A reader that holds the FIFO open before the run, on a pipe of 4 KiB,
// and reads nothing for two seconds: the run waits for it, and it gets the
// whole page.
TEST(FileSeam, AFifoWhoseReaderWaitsGetsTheWholePage) {
  if (underWine()) GTEST_SKIP() << "POSIX FIFOs";
  Installation installation;
  std::string log;
  for (int i = 0; i < 200; ++i) log += oneRequest();
  installation.writeLog("Line1.Log", log);
  const fs::path fifo = installation.work() / "page.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  ASSERT_GE(fcntl(fd, F_SETPIPE_SZ, 4096), 0);
  std::string received;
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::seconds(2));
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    char block[4096];
    for (ssize_t got; (got = read(fd, block, sizeof block)) > 0;) received.append(block, static_cast<std::size_t>(got));
  });
  RunOptions options;
  options.timeoutSeconds = 30;
  const RunResult run = installation.analyze({"--html", "page.fifo", "1"}, options);
  reader.join();
  close(fd);
  EXPECT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(installation.analyze({"--html", "page.html", "1"}).status, 0);
  EXPECT_GT(received.size(), 4096u);
  EXPECT_EQ(received.size(), installation.readWork("page.html").size());
}

// Paths as the walk must take them: a ".." that leaves a shared folder is
// no entry of it; links followed on the way count toward the 40; a file's
// name with a slash after it is no folder; a link's absolute target is
// walked from "/".
TEST(JudgedPaths, WalkedAsTheHostWalksThem) {
  if (underWine()) GTEST_SKIP() << "POSIX links and ownership";
  {
    // Run from a shared folder of nobody's whose parent, another user's,
    // holds Velto: going up to it judges nothing.
    if (isRoot()) {
      Installation installation;
      installation.writeLog("Line1.Log", oneRequest());
      ASSERT_EQ(chown(installation.drive().c_str(), 4321, 4321), 0);
      ASSERT_EQ(chown(installation.work().c_str(), kNobody, kNobody), 0);
      fs::permissions(installation.work(), static_cast<fs::perms>(01777));
      const RunResult run = installation.analyze({"1"});
      EXPECT_EQ(run.status, 0) << run.err;
    }
  }
  Installation installation;
  installation.writeLog("real.Log", oneRequest());
  const fs::path logs = installation.drive() / "Velto" / "LogFiles";
  // 25 links through d (itself a link each time): 50 followed, past 40.
  fs::create_directory_symlink(".", logs / "d");
  fs::create_symlink("d/x1", logs / "Line1.Log");
  for (int i = 1; i < 25; ++i) fs::create_symlink("d/x" + std::to_string(i + 1), logs / ("x" + std::to_string(i)));
  fs::create_symlink("d/real.Log", logs / "x25");
  RunResult run = installation.analyze({"1"});
  EXPECT_EQ(run.status, 101);
  EXPECT_TRUE(secondLine(run.err).find("Too many levels of symbolic links") != std::string::npos) << run.err;
  // 12 of them: 24 followed, within the 40.
  fs::remove(logs / "x13");
  fs::create_symlink("d/real.Log", logs / "x13");
  EXPECT_EQ(installation.analyze({"1"}).status, 0);

  installation.writeWork("p.html", "old\n");
  run = installation.analyze({"--html", "p.html/", "1"});
  EXPECT_EQ(run.status, 108);
  EXPECT_TRUE(secondLine(run.err).ends_with(": Not a directory\n")) << run.err;
  EXPECT_EQ(installation.readWork("p.html"), "old\n");

  const fs::path out = installation.drive() / "abs" / "out";
  fs::create_directories(out);
  fs::create_symlink(out, installation.work() / "outlink");  // an absolute target
  EXPECT_EQ(installation.analyze({"--html", "outlink/p.html", "1"}).status, 0);
  EXPECT_TRUE(fs::exists(out / "p.html"));
}

// A run in a PID namespace of its own is PID 1 there: a stale file beside
// named for PID 1, another namespace's, is no file of this run's, and is
// kept (a name of the run's own number is never the sweep's, and the run's
// own files beside take other numbers of the attempt).
TEST(EndedRuns, AFileBesideOfTheRunsOwnNumberFromAnotherNamespaceIsKept) {
  if (underWine()) GTEST_SKIP() << "Linux PID namespaces";
  if (!isRoot()) GTEST_SKIP() << "a new PID namespace needs root";
  Installation installation;
  installation.writeWork("Language.Txt", "#100\r\nNew caller\r\n");
  installation.writeWork(".velto-1-0.tmp", "another namespace's");
  const RunResult run = createInNewPidNamespace(installation);
  if (run.status != 0 && run.err.find("unshare") != std::string::npos)
    GTEST_SKIP() << "this host makes no PID namespace: " << run.err;
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(installation.readWork(".velto-1-0.tmp"), "another namespace's");
  EXPECT_NE(installation.readWork("VeltoLA.Cfg").find("New caller"), std::string::npos);
}

// Names that are no file beside of an ended run are kept by the sweep.
TEST(EndedRuns, ANameThatIsNoFileBesideIsKept) {
  if (underWine()) GTEST_SKIP() << "POSIX processes";
  Installation installation;
  installation.writeLog("Line1.Log", oneRequest());
  for (const char* name : {".velto-99999+-0.tmp", ".velto-99999-x.tmp", ".velto--5-0.tmp", ".velto-4194303-0.tmp.x"})
    installation.writeWork(name, "not a file beside");
  ASSERT_EQ(installation.analyze({"1"}).status, 0);
  for (const char* name : {".velto-99999+-0.tmp", ".velto-99999-x.tmp", ".velto--5-0.tmp", ".velto-4194303-0.tmp.x"})
    EXPECT_EQ(installation.readWork(name), "not a file beside") << name;
  // One of an ended run is removed.
  installation.writeWork(".velto-4194303-0.tmp", "left");
  ASSERT_EQ(installation.analyze({"1"}).status, 0);
  EXPECT_FALSE(fs::exists(installation.work() / ".velto-4194303-0.tmp"));
}

TEST(FileSeam, RootsFifoInASharedFolderIsRefusedAtOnceToAnotherUser) {
  if (underWine()) GTEST_SKIP() << "POSIX ownership and FIFOs";
  if (!isRoot()) GTEST_SKIP() << "another user's run needs root";
  SharedWork shared;
  ASSERT_EQ(mkfifo((shared.work / "page.html").c_str(), 0666), 0);
  RunOptions nobody;
  nobody.unprivileged = true;
  nobody.timeoutSeconds = 10;
  const RunResult run = shared.installation.analyze({"--html", "page.html", "1"}, nobody);
  EXPECT_EQ(run.status, 108) << run.err;
  EXPECT_EQ(secondLine(run.err), refusal(shared.work / "page.html"));
}

TEST(FileSeam, TheLanguageFileIsOpenedBeforeAPatternFileThatWouldWait) {
  if (underWine()) GTEST_SKIP() << "POSIX FIFOs";
  Installation installation;
  fs::remove(installation.work() / "VeltoLA.Cfg");
  ASSERT_EQ(mkfifo((installation.work() / "VeltoLA.Cfg").c_str(), 0600), 0);
  RunOptions options;
  options.timeoutSeconds = 10;
  const RunResult run = installation.create({"Missing.Txt"}, options);
  EXPECT_EQ(run.status, 100);
  EXPECT_EQ(firstLine(run.err), "***ERROR: Cannot open Missing.Txt for read!***\n");
}

TEST(FileSeam, AFileWhereTheDrivesFolderShouldBeSaysSo) {
  Installation installation;
  fs::remove_all(installation.drive() / "Velto");
  std::ofstream(installation.drive() / "Velto") << "a file, not a folder";
  const RunResult run = installation.analyze({"1"});
  EXPECT_EQ(run.status, 101);
  if (underWine()) return;  // Windows gives no hint
  EXPECT_TRUE(secondLine(run.err).ends_with("Line1.Log: Not a directory - no LogFiles in " +
                                            (installation.drive() / "Velto").string() + "\n"))
      << run.err;
}

// The sweep keeps a file beside whose process it may not signal: it may be
// alive.
TEST(EndedRuns, AFileBesideOfAProcessTheRunMayNotSignalIsKept) {
  if (underWine()) GTEST_SKIP() << "POSIX processes";
  if (!isRoot()) GTEST_SKIP() << "a run of nobody's beside root's process 1 needs root";
  Installation installation;
  installation.writeWork("Language.Txt", "#100\r\nNew caller\r\n");
  installation.writeWork(".velto-1-0.tmp", "process 1's");
  installation.giveToNobody();
  RunOptions nobody;
  nobody.unprivileged = true;
  EXPECT_EQ(installation.create({"Language.Txt"}, nobody).status, 0);
  EXPECT_EQ(installation.readWork(".velto-1-0.tmp"), "process 1's");
}

// A SIGHUP the caller set to be ignored stays ignored, the run going on.
TEST(EndedRuns, AHangUpTheCallerIgnoresStaysIgnored) {
  if (underWine()) GTEST_SKIP() << "POSIX signals";
  Installation installation;
  const fs::path fifo = installation.work() / "Lang.Fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(installation.work().c_str()) != 0) _exit(1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    signal(SIGHUP, SIG_IGN);
    execl(VELTO_LACFG_PATH, VELTO_LACFG_PATH, "Lang.Fifo", static_cast<char*>(nullptr));
    _exit(127);
  }
  // The run waits for the FIFO's writer; the hang-up comes meanwhile.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  kill(child, SIGHUP);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, WNOHANG), 0) << "the run ended on the hang-up";
  { std::ofstream(fifo) << "#100\r\nNew caller\r\n"; }
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
}

// An output's link with a relative target is resolved from the link's own
// folder; the reports' names clash as the host compares names.
TEST(OutputClashes, ARelativeLinkIsResolvedFromItsFolderAndReportsClashAsTheHostCompares) {
  Installation installation;
  installation.writeLog("Line1.Log", oneRequest());
  if (!underWine()) {
    fs::create_directory(installation.work() / "sub");
    fs::create_symlink("../../Velto/LogFiles/Line1.Log", installation.work() / "sub" / "page.html");
    const RunResult run = installation.analyze({"--html", "sub/page.html", "1"});
    EXPECT_EQ(run.status, 255);
    EXPECT_TRUE(run.err.starts_with("VeltoLA: sub/page.html: --html would overwrite the log")) << run.err;
    EXPECT_EQ(TempDir::readFile(installation.drive() / "Velto" / "LogFiles" / "Line1.Log"), oneRequest());
  }
  // Linux tells connects.txt from Connects.Txt; Windows does not.
  const RunResult run = installation.analyze({"--html", "connects.txt", "1"});
  EXPECT_EQ(run.status, underWine() ? 255 : 0) << run.err;
}

// Links that lead round in a circle, in a folder of the path or at its end,
// end in the host's own reason after at most 40 of them, never in a loop.
TEST(JudgedPaths, LinksInACircleEndTheRun) {
  if (underWine()) GTEST_SKIP() << "POSIX links";
  Installation installation;
  installation.writeLog("Line1.Log", oneRequest());
  fs::create_symlink("b", installation.work() / "a");
  fs::create_symlink("a", installation.work() / "b");
  RunOptions options;
  options.timeoutSeconds = 10;
  for (const char* page : {"a", "a/page.html"}) {
    SCOPED_TRACE(page);
    const RunResult run = installation.analyze({"--html", page, "1"}, options);
    EXPECT_EQ(run.status, 108);
    EXPECT_TRUE(secondLine(run.err).ends_with(": Too many levels of symbolic links\n")) << run.err;
  }
}

// Written in place only where the folder refuses new files: an immutable
// folder (EPERM) still gets its pattern file; a file system with no inode
// left (ENOSPC) is the output's failure, the old file kept.
TEST(FileSeam, InPlaceOnlyWhereTheFolderRefusesNewFiles) {
  if (underWine()) GTEST_SKIP() << "Linux file attributes and mounts";
  if (!isRoot()) GTEST_SKIP() << "chattr +i and mounting need root";
  Installation installation;
  installation.writeWork("Language.Txt", "#100\r\nNew caller\r\n");
  installation.writeWork("VeltoLA.Cfg", "the old pattern file, longer than the new one will be ...\r\n");
  const std::string work = installation.work().string();
  if (runProgram("/usr/bin/chattr", {"+i", work}, installation.drive()).status != 0)
    GTEST_SKIP() << "this file system takes no immutable flag";
  const RunResult immutable = installation.create({"Language.Txt"});
  runProgram("/usr/bin/chattr", {"-i", work}, installation.drive());
  EXPECT_EQ(immutable.status, 0) << immutable.err;
  EXPECT_EQ(installation.readWork("VeltoLA.Cfg").substr(0, 9), "CONNECT\r\n");
  EXPECT_EQ(installation.readWork("VeltoLA.Cfg").find("the old"), std::string::npos);

  const fs::path small = installation.drive() / "small";
  fs::create_directory(small);
  if (mount("none", small.c_str(), "tmpfs", 0, "size=1m,nr_inodes=8") != 0) GTEST_SKIP() << "no tmpfs to mount";
  std::ofstream(small / "Language.Txt") << "#100\r\nNew caller\r\n";
  std::ofstream(small / "VeltoLA.Cfg") << "the old pattern file\r\n";
  for (int i = 0; std::ofstream(small / ("filler" + std::to_string(i))) && i < 100; ++i) {
  }
  const RunResult full = runProgram(VELTO_LACFG_PATH, {"Language.Txt"}, small);
  EXPECT_EQ(full.status, 101);
  EXPECT_NE(secondLine(full.err).find("No space left on device"), std::string::npos) << full.err;
  EXPECT_EQ(TempDir::readFile(small / "VeltoLA.Cfg"), "the old pattern file\r\n");
  EXPECT_EQ(umount(small.c_str()), 0);
}

}  // namespace
