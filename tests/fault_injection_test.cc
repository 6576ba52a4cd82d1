// Both programs on the sample installation, held in memory, with each of
// their file operations made to fail in turn and with each file they write
// filling the disk: every run ends with the status and message of the file
// involved, leaves what it wrote before intact and touches nothing after.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "analyzer/analyze_log.h"
#include "common/console/console.h"
#include "common/console/exit_status.h"
#include "common/file/memory_env.h"
#include "creator/create_pattern_file.h"

namespace {

using Op = MemoryEnv::Op;

const std::string kDrive = "/home/operator/drive";
const std::string kWork = kDrive + "/work";
const std::string kLogs = kDrive + "/Velto/LogFiles";

std::string sampleFile(const std::string& relative) {
  std::ifstream in(std::string(VELTO_SAMPLE_DIR) + "/" + relative, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using MainRoutine = int (*)(int, const char* const[], Console&, Env&);

// One program run on a file tree, and the tree it left.
struct Outcome {
  int status = 0;
  std::string out;
  std::string err;
  std::map<std::string, std::string> files;
  std::vector<MemoryEnv::Operation> operations;
};

struct Program {
  MainRoutine main;
  std::vector<const char*> argv;
  std::map<std::string, std::string> inputs;  // by absolute path
};

// A change made to a file before one of its reads.
struct ReadChange {
  std::string path;
  std::size_t beforeRead;
  MemoryEnv::Change change;
};

Outcome run(const Program& program, std::size_t failing = 0, const std::string& fullFile = "",
            std::size_t fullAt = 0, const std::optional<ReadChange>& change = std::nullopt) {
  MemoryEnv env(kWork);
  env.recordOperations();
  for (const auto& [path, bytes] : program.inputs) env.addFile(path, bytes);
  env.failOperation(failing);
  if (!fullFile.empty()) env.fillUpAt(fullFile, fullAt);
  if (change) env.changeBeforeRead(change->path, change->beforeRead, change->change);
  std::vector<const char*> argv = program.argv;
  argv.push_back(nullptr);
  Outcome outcome;
  {
    Console console(outcome.out, outcome.err);
    outcome.status = program.main(static_cast<int>(program.argv.size()), argv.data(), console, env);
  }
  for (const std::string& path : env.filePaths()) outcome.files[path] = *env.contents(path);
  outcome.operations = env.operations();
  return outcome;
}

Program creator(std::string language) {
  return {createPatternFile, {"VeltoLACFG", "Language.Txt"}, {{kWork + "/Language.Txt", std::move(language)}}};
}

// The creator where an earlier run left a pattern file.
Program creatorReplacing(std::string language) {
  Program program = creator(std::move(language));
  program.inputs[kWork + "/VeltoLA.Cfg"] = "CONNECT\r\nthe pattern file of an earlier run\r\n";
  return program;
}

// The sample's pattern file, as the creator makes it.
std::string samplePatternFile() {
  const Outcome created = run(creator(sampleFile("Language.Txt")));
  EXPECT_EQ(created.status, 0);
  return created.files.at(kWork + "/VeltoLA.Cfg");
}

Program analyzer(std::string log, std::string patterns = samplePatternFile()) {
  return {analyzeLog,
          {"VeltoLA", "1"},
          {{kWork + "/VeltoLA.Cfg", std::move(patterns)}, {kLogs + "/Line1.Log", std::move(log)}}};
}

// The analyzer writing the web page and the JSON too, where an earlier run
// left both.
Program analyzerWithWebFiles(std::string log) {
  Program program = analyzer(std::move(log));
  program.argv = {"VeltoLA", "--html", "page.html", "--json", "data.json", "1"};
  program.inputs[kWork + "/page.html"] = "the page of an earlier run";
  program.inputs[kWork + "/data.json"] = "{\"earlier\": true}";
  return program;
}

// The sample's pattern file in several read blocks: each line padded with
// CRs, which reading drops.
std::string largePatternFile() {
  std::string padded;
  for (const char c : samplePatternFile()) padded += c == '\n' ? std::string(5000, '\r') + "\n" : std::string(1, c);
  return padded;
}

// What a run shows and returns when a file of the sample installation fails.
struct Failure {
  int status;
  std::string message;
};

std::string fileName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

Failure failureOf(const Program& program, const std::string& path) {
  const std::string name = fileName(path);
  const auto cannot = [](const std::string& shown, const char* purpose) {
    return "***ERROR: Cannot open " + shown + " for " + purpose + "!***\n";
  };
  if (program.main == createPatternFile) {
    if (name == "Language.Txt") return {kExitLanguageFile, cannot(name, "read")};
    EXPECT_EQ(name, "VeltoLA.Cfg");
    return {kExitPatternFileWrite, cannot(name, "write")};
  }
  const std::map<std::string, Failure> failures = {
      {"VeltoLA.Cfg", {kExitPatternFile, cannot(name, "read")}},
      {"Line1.Log", {kExitLog, cannot("\\Velto\\LogFiles\\Line1.Log", "read")}},
      {"Connects.Txt", {102, cannot(name, "write")}},
      {"BBS.Txt", {103, cannot(name, "write")}},
      {"Mail.Txt", {104, cannot(name, "write")}},
      {"File.Txt", {105, cannot(name, "write")}},
      {"Excemption.Txt", {107, cannot(name, "write")}},
      {"page.html", {108, cannot(name, "write")}},
      {"data.json", {109, cannot(name, "write")}},
  };
  EXPECT_TRUE(failures.contains(name)) << path;
  return failures.contains(name) ? failures.at(name) : Failure{-2, ""};
}

bool isLookup(Op op) { return op == Op::entryStatus || op == Op::findIgnoringCase; }

// The file that operation `number` (from 1) of the clean run concerns: its
// own, or for a lookup the file the lookup is for, the next one opened.
std::string fileInvolved(const Outcome& clean, std::size_t number) {
  for (std::size_t i = number - 1; i < clean.operations.size(); ++i)
    if (!isLookup(clean.operations[i].op)) return clean.operations[i].path;
  return "";
}

// The number (from 1) of the first operation of the clean run of this kind
// on path, or 0.
std::size_t firstOperation(const Outcome& clean, Op op, const std::string& path) {
  for (std::size_t i = 0; i < clean.operations.size(); ++i)
    if (clean.operations[i].op == op && clean.operations[i].path == path) return i + 1;
  return 0;
}

// The number (from 1) of the clean run's operation that opened path for
// writing, or 0.
std::size_t openedForWrite(const Outcome& clean, const std::string& path) {
  return firstOperation(clean, Op::openToReplace, path);
}

// The number of the clean run's operation from which on path holds what it
// holds after a clean run: the rename that put its replacement in place.
std::size_t completedAt(const Outcome& clean, const std::string& path) {
  return firstOperation(clean, Op::rename, path);
}

// The error stream of a failed run: the old one-line message, then the
// line that names what was tried and why it failed.
void expectExplained(const std::string& err, const std::string& message, std::string_view program,
                     const std::string& context) {
  EXPECT_EQ(err.substr(0, message.size()), message) << context;
  const std::string second = err.size() > message.size() ? err.substr(message.size()) : "";
  EXPECT_TRUE(second.starts_with(std::string(program) + ": ") && second.ends_with("\n") &&
              std::count(second.begin(), second.end(), '\n') == 1)
      << context << ": " << second;
}

// What must hold of a run in which `involved` failed at operation
// `failedAt` of the clean run: the status and message of that file, the
// console as far as it came, and every file as it must stand.  Every file
// the run writes is replaced whole: it holds its old bytes (or is absent)
// until its replacement is put in place, all its new bytes after, and no
// other file is left: nothing of a replacement's file beside.
void expectFailedOn(const Program& program, const Outcome& clean, const Outcome& outcome, const std::string& involved,
                    std::size_t failedAt, const std::string& context) {
  const Failure failure = failureOf(program, involved);
  EXPECT_EQ(outcome.status, failure.status) << context;
  expectExplained(outcome.err, failure.message, program.argv[0], context);
  EXPECT_EQ(clean.out.substr(0, outcome.out.size()), outcome.out) << context;
  for (const auto& [path, bytes] : outcome.files) {
    const bool input = program.inputs.contains(path);
    const std::size_t completed = completedAt(clean, path);
    if (completed != 0 && completed < failedAt) {
      EXPECT_EQ(bytes, clean.files.at(path)) << context << ": " << path;
    } else if (input) {
      EXPECT_EQ(bytes, program.inputs.at(path)) << context << ": old " << path;
    } else {
      ADD_FAILURE() << context << ": left " << path;
    }
  }
  for (const auto& [path, bytes] : clean.files) {
    const std::size_t completed = completedAt(clean, path);
    if ((completed != 0 && completed < failedAt) || program.inputs.contains(path)) {
      EXPECT_TRUE(outcome.files.contains(path)) << context << ": lost " << path;
    }
  }
}

// Fails each operation of a clean run in turn; returns how many there were.
std::size_t failEachOperation(const Program& program) {
  const Outcome clean = run(program);
  EXPECT_EQ(clean.status, 0);
  EXPECT_EQ(clean.err, "");
  for (std::size_t number = 1; number <= clean.operations.size(); ++number) {
    const Outcome outcome = run(program, number);
    const MemoryEnv::Operation& failed = clean.operations[number - 1];
    const std::string context = "operation " + std::to_string(number) + " on " + failed.path;
    EXPECT_GE(outcome.operations.size(), number) << context;
    expectFailedOn(program, clean, outcome, fileInvolved(clean, number), number, context);
  }
  std::cout << "[ injected ] " << clean.operations.size() << " failed operations, one a run\n";
  return clean.operations.size();
}

// Fills the disk at each written file after none, one, half and all but one
// of its bytes.
void fillEachWrittenFile(const Program& program) {
  const Outcome clean = run(program);
  for (const auto& [path, bytes] : clean.files) {
    if (openedForWrite(clean, path) == 0) continue;
    for (const std::size_t fullAt : {std::size_t{0}, std::size_t{1}, bytes.size() / 2, bytes.size() - 1}) {
      const Outcome outcome = run(program, 0, path, fullAt);
      const std::string context = path + " full at " + std::to_string(fullAt);
      expectFailedOn(program, clean, outcome, path, firstOperation(clean, Op::append, path), context);
      if (firstOperation(clean, Op::rename, path) != 0) {
        // A replacement that did not fit leaves the old file, or none.
        EXPECT_EQ(outcome.files.contains(path), program.inputs.contains(path)) << context;
        if (program.inputs.contains(path)) {
          EXPECT_EQ(outcome.files.at(path), program.inputs.at(path)) << context;
        }
        continue;
      }
      ASSERT_TRUE(outcome.files.contains(path)) << context;
      EXPECT_EQ(outcome.files.at(path), bytes.substr(0, fullAt)) << context;
    }
  }
}

// A log of several read blocks: the sample's log over and over.
std::string largeLog() {
  const std::string sample = sampleFile("Velto/LogFiles/Line1.Log");
  std::string log;
  while (log.size() < 3 * 1024 * 1024) log += sample;
  return log;
}

// A language file of several read blocks, the entries after the filler.
std::string largeLanguageFile() {
  std::string language;
  while (language.size() < 200 * 1024) language += "#0 A line of the language file that holds no entry sought.\r\n";
  return language + sampleFile("Language.Txt");
}

TEST(FaultInjection, EveryFailedOperationOfTheCreatorEndsWithItsFilesStatus) {
  EXPECT_GT(failEachOperation(creator(sampleFile("Language.Txt"))), 5u);
  failEachOperation(creator(largeLanguageFile()));
  failEachOperation(creatorReplacing(sampleFile("Language.Txt")));
  failEachOperation(creatorReplacing(largeLanguageFile()));
}

TEST(FaultInjection, EveryFailedOperationOfTheAnalyzerEndsWithItsFilesStatus) {
  EXPECT_GT(failEachOperation(analyzer(sampleFile("Velto/LogFiles/Line1.Log"))), 25u);
  failEachOperation(analyzer(largeLog()));
  failEachOperation(analyzer(sampleFile("Velto/LogFiles/Line1.Log"), largePatternFile()));
  failEachOperation(analyzerWithWebFiles(sampleFile("Velto/LogFiles/Line1.Log")));
}

TEST(FaultInjection, AFullDiskFailsTheFileBeingWritten) {
  fillEachWrittenFile(creator(sampleFile("Language.Txt")));
  fillEachWrittenFile(creatorReplacing(sampleFile("Language.Txt")));
  fillEachWrittenFile(analyzer(sampleFile("Velto/LogFiles/Line1.Log")));
  fillEachWrittenFile(analyzerWithWebFiles(sampleFile("Velto/LogFiles/Line1.Log")));
}

// The number of times the clean run reads the file at path.
std::size_t readsOf(const Outcome& clean, const std::string& path) {
  std::size_t reads = 0;
  for (const MemoryEnv::Operation& operation : clean.operations) reads += operation.op == Op::read && operation.path == path;
  return reads;
}

// A log changed before each of its reads (cut where that read starts, or a
// little after it; emptied; grown from half its size to all of it) is read
// as it stands at each read: the run is one over the bytes it read, to its
// reports and status 0.
TEST(FaultInjection, ALogChangedWhileItIsReadEndsWhereItThenEnds) {
  const std::string log = largeLog();
  const std::string path = kLogs + "/Line1.Log";
  const Program whole = analyzer(log);
  const std::size_t reads = readsOf(run(whole), path);
  ASSERT_GE(reads, 4u);
  // The run over `read`, with the log as it stands after the run.
  const auto expected = [&](const std::string& read, const std::string& after) {
    Outcome outcome = run(analyzer(read));
    outcome.files[path] = after;
    return outcome;
  };
  const auto expectSame = [](const Outcome& outcome, const Outcome& wanted, const std::string& context) {
    EXPECT_EQ(outcome.status, 0) << context;
    EXPECT_EQ(outcome.err, "") << context;
    EXPECT_EQ(outcome.out, wanted.out) << context;
    EXPECT_EQ(outcome.files, wanted.files) << context;
  };
  for (std::size_t read = 2; read <= reads; ++read) {
    for (const std::size_t cut : {std::size_t{0}, std::size_t{5000}}) {
      std::size_t offset = 0;
      const Outcome outcome = run(whole, 0, "", 0, ReadChange{path, read, [&](std::string& bytes, std::size_t at) {
                                                      offset = at;
                                                      bytes.resize(std::min(bytes.size(), at + cut));
                                                    }});
      const std::string kept = log.substr(0, std::min(log.size(), offset + cut));
      expectSame(outcome, expected(kept, kept), "cut " + std::to_string(cut) + " before read " + std::to_string(read));
    }
    std::size_t offset = 0;
    const Outcome emptied = run(whole, 0, "", 0, ReadChange{path, read, [&](std::string& bytes, std::size_t at) {
                                                  offset = at;
                                                  bytes.clear();
                                                }});
    expectSame(emptied, expected(log.substr(0, offset), ""), "emptied before read " + std::to_string(read));
  }
  const std::string half = log.substr(0, log.size() / 2);
  const std::size_t halfReads = readsOf(run(analyzer(half)), path);
  for (std::size_t read = 2; read <= halfReads; ++read) {
    const Outcome grown = run(analyzer(half), 0, "", 0,
                              ReadChange{path, read, [&log](std::string& bytes, std::size_t) { bytes = log; }});
    expectSame(grown, expected(log, log), "grown before read " + std::to_string(read));
  }
}

// The program run with the second read of the file at path failing.
Outcome failSecondRead(const Program& program, const std::string& path) {
  const Outcome clean = run(program);
  int reads = 0;
  for (std::size_t i = 0; i < clean.operations.size(); ++i)
    if (clean.operations[i].op == Op::read && clean.operations[i].path == path && ++reads == 2) return run(program, i + 1);
  ADD_FAILURE() << path << " is read fewer than two times";
  return clean;
}

TEST(FaultInjection, AReadErrorInTheMiddleOfTheLogStopsTheRunBeforeTheReports) {
  const Program program = analyzer(largeLog());
  const Outcome outcome = failSecondRead(program, kLogs + "/Line1.Log");
  EXPECT_EQ(outcome.status, kExitLog);
  EXPECT_EQ(outcome.err, "***ERROR: Cannot open \\Velto\\LogFiles\\Line1.Log for read!***\n"
                        "VeltoLA: " + kLogs + "/Line1.Log: Input/output error\n");
  EXPECT_NE(outcome.out.find("Connect Found"), std::string::npos);  // the first block was scanned
  EXPECT_EQ(outcome.out.find("CONNECTS-SUMMARY"), std::string::npos);
  EXPECT_EQ(outcome.files.size(), program.inputs.size());
}

// A pattern file that cannot be made leaves the one of an earlier run as it
// was, and none where there was none.
TEST(FaultInjection, AReadErrorInTheMiddleOfTheLanguageFileKeepsTheOldPatternFile) {
  for (const Program& program : {creator(largeLanguageFile()), creatorReplacing(largeLanguageFile())}) {
    const Outcome outcome = failSecondRead(program, kWork + "/Language.Txt");
    EXPECT_EQ(outcome.status, kExitLanguageFile);
    EXPECT_EQ(outcome.err, "***ERROR: Cannot open Language.Txt for read!***\n"
                          "VeltoLACFG: " + kWork + "/Language.Txt: Input/output error\n");
    std::map<std::string, std::string> inputs(program.inputs.begin(), program.inputs.end());
    EXPECT_EQ(outcome.files, inputs);
  }
}

}  // namespace
