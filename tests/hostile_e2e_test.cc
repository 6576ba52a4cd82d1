// End-to-end runs on hostile files: whatever an operator's files hold, a run
// ends with the right status and complete report files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "installation.h"

namespace {

namespace fs = std::filesystem;

// The reports of a log in which nothing is counted, as a run shows them.
std::string zeroReports() {
  // The empty log is analyzed once per process, on the first call; later calls get the saved text.
  // The lambda's installation is gone by then, so only the string outlives it.
  static const std::string reports = [] {
    Installation installation;
    installation.writeLog("Line1.Log", "");
    return reportsPart(installation.analyze({"1"}).out);
  }();
  return reports;
}

// The scan argument is what the run should print between the prelude and the first report, nothing
// by default. The reports are checked twice, as printed and as stored in the work directory.
void expectNothingCounted(const Installation& installation, const RunResult& run, const std::string& scan = "") {
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(beforeReports(run.out), scanPrelude("1") + scan);
  EXPECT_EQ(reportsPart(run.out), zeroReports());
  EXPECT_EQ(reportsAsShown(installation), zeroReports());
}

// The fixed seed makes a failure repeatable. The distribution draws int because the standard does
// not define it for character types; low = 0x80 leaves out all of ASCII, line ends included.
std::string randomBytes(std::size_t size, unsigned seed, unsigned char low = 0) {
  std::mt19937 generator(seed);
  std::uniform_int_distribution<int> byte(low, 255);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(byte(generator));
  return bytes;
}

TEST(HostileLogs, CountNothingWhereNothingMatches) {
  std::string highBytes = randomBytes(200000, 7, 0x80);
  // Bytes from 0x80 up hold no line feed of their own, so putting one at 70, 141, 212 and so on
  // makes lines of exactly 70 bytes.
  for (std::size_t i = 70; i < highBytes.size(); i += 71) highBytes[i] = '\n';
  const std::pair<const char*, std::string> logs[] = {
      {"binary garbage", randomBytes(1 << 20, 1)},
      {"bytes 0x80 to 0xFF", highBytes},
      {"only CRs", std::string(100000, '\r')},
      {"only Ctrl-Z bytes", std::string(5000, '\x1A')},
      {"no line feed", std::string(300000, 'q')},
      {"a million empty lines", std::string(1000000, '\n')},
      {"a million CR LF", [] {
         std::string text;
         for (int i = 0; i < 1000000; ++i) text += "\r\n";
         return text;
       }()},
  };
  for (const auto& [what, log] : logs) {
    SCOPED_TRACE(what);
    Installation installation;
    installation.writeLog("Line1.Log", log);
    expectNothingCounted(installation, installation.analyze({"1"}));
  }
}

TEST(HostileLogs, ALineOf100MegabytesIsItsFirst999Characters) {
  Installation installation;
  // RING follows the 18 characters of the time stamp, well inside the first 999; "Lost carrier"
  // lies past 100 MiB of filler and must not be seen.
  std::string line = logLine("RING") + std::string(100u << 20, 'x') + "Lost carrier";
  // The middle line lacks the space that ends the pattern "Calling ", so it matches nothing. The
  // second ring notice shows that reading picks up again at the right line after a skipped rest,
  // even for a last line without a line feed.
  installation.writeLog("Line1.Log", line + "\nCalling\n" + line);
  const RunResult run = installation.analyze({"1"});
  EXPECT_EQ(run.status, 0);
  // The notice is 20 characters long and is followed by as many backspaces, which put the cursor
  // back at its start.
  const std::string ring = "Answering Ring Found" + std::string(20, '\b');
  EXPECT_EQ(beforeReports(run.out), scanPrelude("1") + ring + ring);
  EXPECT_EQ(reportsPart(run.out), zeroReports());
}

TEST(HostileLogs, ANulEndsTheLineForEveryTest) {
  Installation installation;
  // The lengths are spelled out because a string built from a bare literal would stop at its first
  // NUL; 7 counts x, the NUL, RING and the line feed. Of these lines only the second has a pattern
  // before its NUL, so one ring notice is expected and no lost carrier.
  installation.writeLog("Line1.Log", std::string("x\0RING\n", 7) + logLine(std::string("RING\0Lost carrier\n", 18)) +
                                         logLine(std::string("Fi\0le.Zip 3 bytes apx.\n", 23)) +
                                         std::string("\0\0\0\n", 4));
  const RunResult run = installation.analyze({"1"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(beforeReports(run.out), scanPrelude("1") + "Answering Ring Found" + std::string(20, '\b'));
}

TEST(HostilePatternFiles, OnlyTheFirst14LinesAndTheirFirst999CharactersCount) {
  {
    Installation installation;
    std::string patterns = patternFile(kTestPatterns);
    for (int i = 0; i < 10000; ++i) patterns += "x\r\n";  // never read
    installation.writeWork("VeltoLA.Cfg", patterns);
    // The log line holds an x, so a pattern wrongly taken from the 10,000 extra lines would be
    // found in it.
    installation.writeLog("Line1.Log", logLine("x") + "\n");
    expectNothingCounted(installation, installation.analyze({"1"}));
  }
  {
    // One line of 5000 characters: the connect slot takes 999 of them, every later slot is empty.
    Installation installation;
    installation.writeWork("VeltoLA.Cfg", std::string(5000, 'C'));
    installation.writeLog("Line1.Log", logLine("one") + "\n" + logLine("two") + "\n");
    const RunResult run = installation.analyze({"1"});
    EXPECT_EQ(run.status, 0);
    const std::string newUser = "New User Found" + std::string(14, '\b');
    // Three notices for two log lines: the empty read after the last line feed is tested as well,
    // and an empty pattern is found even in an empty line.
    EXPECT_EQ(beforeReports(run.out), scanPrelude("1") + newUser + newUser + newUser);
    EXPECT_EQ(reportsPart(run.out), zeroReports());
  }
}

TEST(HostileLanguageFiles, OneLineOf10MegabytesFailsEverySearch) {
  Installation installation;
  // Well-formed entries follow the long line, so the fillers expected below come from the long
  // line and not from a lack of entries.
  installation.writeWork("Language.Txt", std::string(10u << 20, 'L') + "\r\n#100\r\nNew caller\r\n#704\r\nCall\r\n");
  const RunResult run = installation.create({"Language.Txt"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "***WARNING: No language entry found in Language.Txt; VeltoLA.Cfg holds fillers only!***\n");
  const std::string filler = "********************";
  // CONNECT, RING and the EMSI text stand in their slots although no language entry was found; the
  // other eleven slots hold the filler.
  EXPECT_EQ(installation.readWork("VeltoLA.Cfg"),
            patternFile({"CONNECT", filler, filler, filler, filler, filler, filler, filler, filler, filler, filler,
                         "RING", "***EMSI Mailer Session", filler}));
}

TEST(HostileLogs, AFifoIsReadToItsEnd) {
  std::signal(SIGPIPE, SIG_IGN);  // a reader that stops early fails a write, not the test
  Installation installation;
  const fs::path fifo = installation.drive() / "Velto" / "LogFiles" / "Line1.Log";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string lines;
  // Each line is 35 bytes, 700,000 in all. That is far more than a pipe usually buffers, so the
  // writer needs a thread of its own while the run reads.
  for (int i = 0; i < 20000; ++i) lines += logLine("Calling 5551234") + "\r\n";
  std::atomic<bool> done{false};
  std::thread writer([&] {
    const int fd = open(fifo.c_str(), O_WRONLY);  // waits for a reader
    // A write may take only part of what is offered, so the loop goes on from what was taken. A
    // failed open skips the loop, and a failed write leaves it.
    for (std::size_t at = 0; fd >= 0 && at < lines.size();) {
      const ssize_t put = write(fd, lines.data() + at, lines.size() - at);
      if (put <= 0) break;
      at += static_cast<std::size_t>(put);
    }
    if (fd >= 0) close(fd);
    // Set on every way out of the thread, since the loop below waits for it.
    done = true;
  });
  const RunResult run = installation.analyze({"1"});
  // Should the run never have opened the FIFO, a reader that comes and goes
  // lets the writer's open return, and its writes then fail.
  while (!done) {
    // Without O_NONBLOCK this open would itself wait for a writer, and hang if the thread had
    // finished just after the check of done.
    const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd >= 0) close(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  writer.join();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(reportValue(installation.readWork("Connects.Txt"), "│Total Number Of Dial Outs Attempted ="), "20000");
}

}  // namespace
