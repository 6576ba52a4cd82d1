// Memory as the programs run short of it: the read buffer's growth, and an
// allocation of the console's own that fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "installation.h"

namespace fs = std::filesystem;

namespace {

// The sample's line 1 as its log, followed by `filler` bytes of lines that
// hold nothing the scan counts or keeps.
void writeSampleLog(const Installation& installation, std::size_t filler) {
  std::string log = TempDir::readFile(fs::path(VELTO_SAMPLE_DIR) / "Velto" / "LogFiles" / "Line1.Log");
  const std::string line = logLine("Scanning message base, nothing to count") + "\r\n";
  for (std::size_t size = 0; size < filler; size += line.size()) log += line;
  installation.writeLog("Line1.Log", log);
  installation.writeWork("Language.Txt", TempDir::readFile(fs::path(VELTO_SAMPLE_DIR) / "Language.Txt"));
  EXPECT_EQ(installation.create({"Language.Txt"}).status, 0);
}

// The lowest address-space limit, to 16 KiB, under which `VeltoLA 1`
// completes; each run on the way ends in order, complete or with the
// out-of-memory message and status 1.
unsigned long long lowestLimit(const Installation& installation) {
  unsigned long long fails = 1ull << 20;
  unsigned long long completes = 256ull << 20;
  while (completes - fails > 16 << 10) {
    RunOptions options;
    options.addressSpaceLimit = (fails + completes) / 2;
    const RunResult run = installation.analyze({"1"}, options);
    const bool loaded = !(run.status == 127 && run.err.find("***") == std::string::npos);
    if (loaded) {
      EXPECT_TRUE(run.status == 0 || run.status == 1) << run.status << " " << run.err;
      if (run.status == 1) {
        EXPECT_EQ(run.err, "***ERROR: Out of memory!***\n");
      }
    }
    (run.status == 0 ? completes : fails) = *options.addressSpaceLimit;
  }
  return completes;
}

}  // namespace

// A log larger than the reader's first buffer makes it grow that buffer to
// its full size once: the run then needs at most that buffer more than a
// run of a log that fits in the first one, and completes at every limit a
// little above its lowest.
TEST(Memory, AGrownReadBufferCostsOnlyItsOwnSize) {
  if (underWine()) GTEST_SKIP() << "a POSIX host's resource limits";
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' shadow memory needs more address space than any limit";
#endif
  Installation small;
  writeSampleLog(small, 0);  // 14 KB, within the first 16 KiB
  Installation large;
  writeSampleLog(large, 3 << 20);  // read a full buffer at a time
  const unsigned long long smallLowest = lowestLimit(small);
  const unsigned long long largeLowest = lowestLimit(large);
  RecordProperty("lowestKiBForASmallLog", std::to_string(smallLowest >> 10));
  RecordProperty("lowestKiBForALargeLog", std::to_string(largeLowest >> 10));
  constexpr unsigned long long kFullBuffer = 1 << 20;
  constexpr unsigned long long kMargin = 256 << 10;
  EXPECT_LE(largeLowest, smallLowest + kFullBuffer + kMargin)
      << "lowest KiB: " << (smallLowest >> 10) << " for a small log, " << (largeLowest >> 10) << " for a large one";
  for (unsigned long long above = kMargin / 4; above <= kMargin; above += kMargin / 4) {
    RunOptions options;
    options.addressSpaceLimit = largeLowest + above;
    const RunResult run = large.analyze({"1"}, options);
    EXPECT_EQ(run.status, 0) << (*options.addressSpaceLimit >> 10) << " KiB: " << run.err;
  }
}

// The first allocation of 64 KiB is the memory held back for the message,
// the second the console's buffer: either failing ends the run with the
// one-line message and status 1, nothing on standard output.
TEST(Memory, AFailedAllocationOfTheConsoleIsTheOutOfMemoryMessage) {
  if (underWine()) GTEST_SKIP() << "a library preloaded into a POSIX program";
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' allocator serves every allocation, the preloaded one unseen";
#endif
  Installation installation;
  writeSampleLog(installation, 0);
  for (const char* nth : {"1", "2"}) {
    RunOptions options;
    options.environment = {"LD_PRELOAD=" VELTO_FAIL_MALLOC, std::string("VELTO_FAIL=malloc-65536-") + nth};
    for (const RunResult& run : {installation.create({"Language.Txt"}, options), installation.analyze({"1"}, options)}) {
      EXPECT_EQ(run.status, 1) << nth << ": " << run.err;
      EXPECT_EQ(run.err, "***ERROR: Out of memory!***\n") << nth;
      EXPECT_EQ(run.out, "") << nth;
    }
  }
}
