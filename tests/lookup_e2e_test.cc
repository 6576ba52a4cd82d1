// Where the programs look and what they open, end to end: a lookup that
// fails is a failure, never a step to another drive; nothing another user
// planted in a shared directory is followed or written; a directory of any
// size costs no memory; an open that waits shows first what it waits for.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <thread>

#include "installation.h"

namespace {

namespace fs = std::filesystem;

const std::string kLogError = "***ERROR: Cannot open \\Velto\\LogFiles\\Line1.Log for read!***\n";

bool isRoot() { return geteuid() == 0; }

void own(const fs::path& path, unsigned user) {
  ASSERT_EQ(lchown(path.c_str(), user, user), 0) << path;
}

// A log with one thing to count, and the count its Connects report shows.
std::string oneRequest() { return logLine("File request") + "\r\n"; }
constexpr std::string_view kRequests = "│         File Request   =";
std::string requests(const std::string& connects) { return reportValue(connects, kRequests); }

// A working directory that everyone may write, like /tmp.
void share(const fs::path& dir) { fs::permissions(dir, static_cast<fs::perms>(01777)); }

TEST(SharedDirectories, NothingPlantedUnderAReportNameIsWritten) {
  if (underWine()) GTEST_SKIP() << "POSIX ownership and links";
  if (!isRoot()) GTEST_SKIP() << "another user's files are made with chown, which needs root";
  Installation installation;
  installation.writeLog("Line1.Log", oneRequest());
  installation.writeWork("victim", "root's own file\n");
  share(installation.work());
  const fs::path connects = installation.work() / "Connects.Txt";
  fs::create_symlink(installation.work() / "victim", connects);
  own(connects, kNobody);
  const fs::path mail = installation.work() / "Mail.Txt";
  ASSERT_EQ(mkfifo(mail.c_str(), 0666), 0);
  own(mail, kNobody);

  const RunResult linked = installation.analyze({"1"});
  EXPECT_EQ(linked.status, 102);
  EXPECT_EQ(firstLine(linked.err), "***ERROR: Cannot open Connects.Txt for write!***\n");
  EXPECT_EQ(installation.readWork("victim"), "root's own file\n");

  fs::remove(connects);
  const RunResult fifo = installation.analyze({"1"});  // would wait for a reader for ever
  EXPECT_EQ(fifo.status, 104);
  EXPECT_EQ(firstLine(fifo.err), "***ERROR: Cannot open Mail.Txt for write!***\n");

  // A link the operator made is written through, in a shared directory too.
  fs::remove(mail);
  fs::create_symlink(installation.work() / "victim", mail);
  EXPECT_EQ(installation.analyze({"1"}).status, 0);
  EXPECT_NE(installation.readWork("victim").find("MAIL"), std::string::npos);

  // A directory that every user may write but that is not sticky protects
  // nothing an entry's owner could: links are followed there as anywhere.
  fs::permissions(installation.work(), static_cast<fs::perms>(0777));
  installation.writeWork("victim", "");
  own(mail, kNobody);
  EXPECT_EQ(installation.analyze({"1"}).status, 0);
  EXPECT_NE(installation.readWork("victim").find("MAIL"), std::string::npos);
}

TEST(SharedDirectories, NothingPlantedAsThePatternFileIsWritten) {
  if (underWine()) GTEST_SKIP() << "POSIX ownership and links";
  if (!isRoot()) GTEST_SKIP() << "another user's files are made with chown, which needs root";
  Installation installation;
  installation.writeWork("Language.Txt", "#100\r\nNew caller\r\n");
  installation.writeWork("victim", "root's own file\n");
  share(installation.work());
  const fs::path patterns = installation.work() / "VeltoLA.Cfg";
  fs::remove(patterns);
  fs::create_symlink(installation.work() / "victim", patterns);
  own(patterns, kNobody);
  const RunResult linked = installation.create({"Language.Txt"});
  EXPECT_EQ(linked.status, 101);
  EXPECT_EQ(firstLine(linked.err), "***ERROR: Cannot open VeltoLA.Cfg for write!***\n");
  EXPECT_EQ(installation.readWork("victim"), "root's own file\n");

  fs::remove(patterns);
  ASSERT_EQ(mkfifo(patterns.c_str(), 0666), 0);
  own(patterns, kNobody);
  EXPECT_EQ(installation.create({"Language.Txt"}).status, 101);  // no wait for a reader
  EXPECT_EQ(installation.workEntries(), (std::set<std::string>{"Language.Txt", "VeltoLA.Cfg", "victim"}));
}

// Another user's "velto" in a shared directory above the working directory
// is no drive: the run fails with the log's status instead of reading it.
TEST(SharedDirectories, AnotherUsersDriveInASharedAncestorIsNotTaken) {
  if (underWine()) GTEST_SKIP() << "POSIX ownership";
  if (!isRoot()) GTEST_SKIP() << "another user's files are made with chown, which needs root";
  TempDir dir;
  const fs::path shared = dir.path() / "shared";
  fs::create_directories(shared / "velto" / "LogFiles");
  share(shared);
  std::ofstream(shared / "velto" / "LogFiles" / "Line1.Log") << oneRequest();
  for (const auto& entry : fs::recursive_directory_iterator(shared / "velto")) own(entry.path(), kNobody);
  own(shared / "velto", kNobody);
  const fs::path work = shared / "operator" / "work";
  fs::create_directories(work);
  std::ofstream(work / "VeltoLA.Cfg") << patternFile(kTestPatterns);
  const RunResult run = runProgram(VELTO_LA_PATH, {"1"}, work);
  EXPECT_EQ(run.status, 101);
  EXPECT_EQ(firstLine(run.err), kLogError);
  EXPECT_FALSE(fs::exists(work / "Connects.Txt"));

  // Root's own drive there is taken.
  own(shared / "velto", 0);
  EXPECT_EQ(runProgram(VELTO_LA_PATH, {"1"}, work).status, 0);
}

// A working directory that is the root of a file system mounted in the
// root of another: both roots have inode 1, and only their devices tell
// the working directory from its parent, where the drive is.
TEST(DriveLookup, AMountInsideAMountIsNoRoot) {
  if (underWine()) GTEST_SKIP() << "POSIX mounts";
  if (!isRoot()) GTEST_SKIP() << "mounting a file system needs root";
  TempDir dir;
  const fs::path outer = dir.path() / "outer";
  fs::create_directory(outer);
  if (mount("none", outer.c_str(), "tmpfs", 0, nullptr) != 0)
    GTEST_SKIP() << "this host lets no file system be mounted here: " << std::strerror(errno);
  const fs::path work = outer / "work";
  fs::create_directories(outer / "Velto" / "LogFiles");
  fs::create_directory(work);
  std::ofstream(outer / "Velto" / "LogFiles" / "Line1.Log") << oneRequest();
  ASSERT_EQ(mount("none", work.c_str(), "tmpfs", 0, nullptr), 0) << std::strerror(errno);
  std::ofstream(work / "VeltoLA.Cfg") << patternFile(kTestPatterns);
  const RunResult run = runProgram(VELTO_LA_PATH, {"1"}, work);
  EXPECT_EQ(umount(work.c_str()), 0);
  EXPECT_EQ(umount(outer.c_str()), 0);
  EXPECT_EQ(run.status, 0) << run.err;
}

// A directory made by names, one below the other, past the length a path
// may have: made and entered through open directories, never by its path.
class DeepDirectory {
 public:
  DeepDirectory(const fs::path& base, std::size_t bytes) {
    fd_ = open(base.c_str(), O_RDONLY | O_DIRECTORY);
    const std::string name(200, 'd');
    for (std::size_t depth = 0; depth * (name.size() + 1) < bytes; ++depth) {
      EXPECT_EQ(mkdirat(fd_, name.c_str(), 0755), 0);
      const int below = openat(fd_, name.c_str(), O_RDONLY | O_DIRECTORY);
      close(fd_);
      fd_ = below;
    }
  }
  ~DeepDirectory() { close(fd_); }

  // Writes a file below the deep directory, making the directories on its way.
  void write(const std::string& relative, const std::string& bytes) const {
    int dir = dup(fd_);
    std::string rest = relative;
    for (std::size_t slash = rest.find('/'); slash != std::string::npos; slash = rest.find('/')) {
      const std::string part = rest.substr(0, slash);
      mkdirat(dir, part.c_str(), 0755);
      const int below = openat(dir, part.c_str(), O_RDONLY | O_DIRECTORY);
      close(dir);
      dir = below;
      rest = rest.substr(slash + 1);
    }
    const int file = openat(dir, rest.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_EQ(::write(file, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(file);
    close(dir);
  }
  // The directory as a path the run can enter.
  fs::path path() const { return "/dev/fd/" + std::to_string(fd_); }

 private:
  int fd_;
};

TEST(DriveLookup, ADriveDeeperThanThePathLimitIsFound) {
  if (underWine()) GTEST_SKIP() << "a POSIX host's path limit";
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "Velto" / "LogFiles");
  std::ofstream(dir.path() / "Velto" / "LogFiles" / "Line1.Log") << "";  // another drive, higher up
  {
    const DeepDirectory deep(dir.path(), 12000);
    deep.write("Velto/LogFiles/Line1.Log", oneRequest());
    deep.write("work/VeltoLA.Cfg", patternFile(kTestPatterns));
    const RunResult run = runProgram(VELTO_LA_PATH, {"1"}, deep.path() / "work");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(requests(run.out), "1") << reportsPart(run.out);
  }
  // Too deep for std::filesystem to remove.
  EXPECT_EQ(std::system(("rm -rf '" + dir.path().string() + "'").c_str()), 0);
}

// A directory that may be searched but not read gives its exactly named
// entries; one whose name differs in case cannot be found there, and the
// run fails instead of taking the drive further up.
TEST(DriveLookup, AnExecuteOnlyDirectoryGivesItsExactNamesOnly) {
  if (underWine()) GTEST_SKIP() << "POSIX permission bits";
  Installation installation;  // the outer drive, with its own log
  installation.writeLog("Line1.Log", "");
  const fs::path inner = installation.drive() / "inner";
  fs::create_directories(inner / "Velto" / "LogFiles");
  std::ofstream(inner / "Velto" / "LogFiles" / "Line1.Log") << oneRequest();
  const fs::path work = inner / "work";
  fs::create_directories(work);
  std::ofstream(work / "VeltoLA.Cfg") << patternFile(kTestPatterns);
  installation.giveToNobody();
  RunOptions nobody;
  nobody.unprivileged = true;
  // Searched, not read, by everyone, its owner included.
  fs::permissions(inner, static_cast<fs::perms>(0111));

  const RunResult exact = runProgram(VELTO_LA_PATH, {"1"}, work, nobody);
  EXPECT_EQ(exact.status, 0);
  EXPECT_EQ(requests(TempDir::readFile(work / "Connects.Txt")), "1");

  fs::rename(inner / "Velto", inner / "VELTO");
  const RunResult capitals = runProgram(VELTO_LA_PATH, {"1"}, work, nobody);
  fs::permissions(inner, fs::perms::owner_all);
  EXPECT_EQ(capitals.status, 101);
  EXPECT_EQ(firstLine(capitals.err), kLogError);
}

// A directory of 300,000 entries, the log among them under a name in
// capitals: found as the directory is read, with the memory of a directory
// of ten, and no abort under a small address space.
TEST(DriveLookup, ALargeDirectoryCostsNoMemory) {
  if (underWine()) GTEST_SKIP() << "a POSIX host's resource limits";
  const auto installationWith = [](std::size_t files) {
    auto installation = std::make_unique<Installation>();
    const fs::path logs = installation->drive() / "Velto" / "LogFiles";
    std::ofstream(logs / "LINE1.LOG") << oneRequest();
    // Entries, not files: links to a few, which are made much faster.
    constexpr std::size_t kTargets = 6;
    for (std::size_t i = 0; i < kTargets; ++i) std::ofstream(logs / ("target" + std::to_string(i)));
    for (std::size_t i = kTargets; i < files; ++i) {
      const std::string name = "Line" + std::to_string(i) + "-of-a-large-directory.Log";
      EXPECT_EQ(link((logs / ("target" + std::to_string(i % kTargets))).c_str(), (logs / name).c_str()), 0) << name;
    }
    return installation;
  };
  // Both made before either runs: a run's peak includes what it was forked
  // from, the test's own memory, which must be the same for both.
  const std::unique_ptr<Installation> few = installationWith(10);
  const std::unique_ptr<Installation> many = installationWith(300000);
  RunOptions options;
  // The sanitizers' shadow memory needs more address space than any limit.
#if !defined(__SANITIZE_ADDRESS__)
  options.addressSpaceLimit = 64ull << 20;
#endif
  long peak[2] = {};
  for (int i = 0; i < 2; ++i) {
    const Installation& installation = i == 0 ? *few : *many;
    const RunResult run = installation.analyze({"1"}, options);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(requests(installation.readWork("Connects.Txt")), "1");
    peak[i] = run.peakKiB;
  }
  EXPECT_LT(peak[1], peak[0] + 2048) << "peak KiB: " << peak[0] << " for 10 files, " << peak[1] << " for 300,000";
}

// Under every address-space limit from too little to load the programs up
// to enough, a run ends in order: complete, or with the out-of-memory message
// and status 1 and nothing of a file being made left behind; never by a
// signal.
TEST(Memory, RunningOutEndsTheRunInOrder) {
  if (underWine()) GTEST_SKIP() << "a POSIX host's resource limits";
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' shadow memory needs more address space than any limit";
#endif
  Installation installation;
  installation.writeLog("Line1.Log", TempDir::readFile(fs::path(VELTO_SAMPLE_DIR) / "Velto" / "LogFiles" / "Line1.Log"));
  installation.writeWork("Language.Txt", TempDir::readFile(fs::path(VELTO_SAMPLE_DIR) / "Language.Txt"));
  const std::set<std::string> names = {"BBS.Txt",   "Connects.Txt", "Excemption.Txt", "File.Txt", "Language.Txt",
                                       "Mail.Txt",  "VeltoLA.Cfg",  "data.json",      "page.html"};
  int completed = 0;
  int outOfMemory = 0;
  // The lowest limit at which each program completed: a program whose memory
  // does not wander completes under every limit above it.
  std::optional<unsigned long long> completedAt[2];
  constexpr unsigned long long kMargin = 256 << 10;
  // Up to a little past where both programs complete (further up for a build
  // that needs more, one for debugging).
  for (unsigned long long limit = 4ull << 20; limit <= 128ull << 20 && completed < 32; limit += 32 << 10) {
    RunOptions options;
    options.addressSpaceLimit = limit;
    const RunResult runs[] = {installation.create({"Language.Txt"}, options),
                              installation.analyze({"--html", "page.html", "--json", "data.json", "1"}, options)};
    for (std::size_t program = 0; program < 2; ++program) {
      const RunResult& run = runs[program];
      const std::string context = "limit " + std::to_string(limit >> 10) + " KiB: " + run.err;
      // The dynamic loader's own failure (status 127, none of the programs'
      // messages) comes before any of the program runs.
      if (run.status == 127 && !run.err.empty() && run.err.find("***") == std::string::npos) continue;
      EXPECT_TRUE(run.status == 0 || run.status == 1) << context << " status " << run.status;
      if (run.status == 1) {
        // One line: running out of memory says no more.
        EXPECT_EQ(run.err, "***ERROR: Out of memory!***\n") << context;
        EXPECT_FALSE(completedAt[program] && limit >= *completedAt[program] + kMargin)
            << context << " out of memory, where it completed under " << (*completedAt[program] >> 10) << " KiB";
      }
      if (run.status == 0 && !completedAt[program]) completedAt[program] = limit;
      completed += run.status == 0;
      outOfMemory += run.status == 1;
      for (const std::string& entry : installation.workEntries()) EXPECT_TRUE(names.contains(entry)) << context << entry;
    }
  }
  EXPECT_GT(completed, 0);
  EXPECT_GT(outOfMemory, 0);
}

// A log, pattern file or language file that is a FIFO nobody writes yet: the
// message naming it is on the terminal before the program waits for it.
TEST(Waiting, TheFileWaitedOnIsNamedFirst) {
  if (underWine()) GTEST_SKIP() << "POSIX FIFOs";
  struct Case {
    const char* program;
    std::string arg;
    std::string fifo;       // under the drive
    std::string shownFirst;  // what must be shown before the FIFO is written
    std::string bytes;       // what is then written to it; empty: it is read instead
    int status;
  };
  const Case cases[] = {
      {VELTO_LA_PATH, "1", "Velto/LogFiles/Line1.Log", "Line1.Log for scan.\n", oneRequest(), 0},
      {VELTO_LA_PATH, "1", "work/VeltoLA.Cfg", "VeltoLA.Cfg for parse.\n", patternFile(kTestPatterns), 0},
      {VELTO_LACFG_PATH, "Lang.Fifo", "work/Lang.Fifo", "Lang.Fifo for parse.\n", "#100\r\nNew caller\r\n", 0},
      // A report's FIFO, which the operator reads: the report is shown first.
      {VELTO_LA_PATH, "1", "work/Connects.Txt", "Unlisted  Sessions =     0", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fifo);
    Installation installation;
    installation.writeLog("Line1.Log", "");
    const fs::path fifo = installation.drive() / c.fifo;
    fs::remove(fifo);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    RunOptions terminal(StdoutMode::terminal);
    terminal.timeoutSeconds = 20;
    std::thread writer;
    terminal.whileRunning = [&](const std::string& out) {
      if (writer.joinable() || out.find(c.shownFirst) == std::string::npos) return;
      writer = std::thread([&] {
        if (c.bytes.empty()) {
          EXPECT_NE(TempDir::readFile(fifo).find("CONNECTS-SUMMARY"), std::string::npos);
          return;
        }
        const int fd = open(fifo.c_str(), O_WRONLY);
        EXPECT_EQ(write(fd, c.bytes.data(), c.bytes.size()), static_cast<ssize_t>(c.bytes.size()));
        close(fd);
      });
    };
    const RunResult run = runProgram(c.program, {c.arg}, installation.work(), terminal);
    ASSERT_TRUE(writer.joinable()) << "not shown before the wait: " << run.out;
    writer.join();
    EXPECT_EQ(run.status, c.status) << run.err;
  }
}

}  // namespace
