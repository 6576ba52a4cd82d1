// Both programs with standard output on a terminal: in a UTF-8 locale the
// code page 437 bytes reach it as their UTF-8 characters, in any other
// locale as they are; a log's control bytes are shown, never sent; standard
// error, the status and every file are those of a run into a pipe.
#include <gtest/gtest.h>
#include <locale.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "installation.h"
#include "tests/cp437_iconv.h"

namespace {

namespace fs = std::filesystem;

std::map<std::string, std::string> filesOf(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    if (entry.is_regular_file()) files[entry.path().string()] = TempDir::readFile(entry.path());
  return files;
}

RunOptions onTerminal(const std::vector<std::string>& environment) {
  RunOptions terminal(StdoutMode::terminal);
  terminal.environment = environment;
  return terminal;
}

bool hasUtf8Locale() {
  const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  if (utf8 == static_cast<locale_t>(nullptr)) return false;
  freelocale(utf8);
  return true;
}

struct Case {
  const char* program;
  std::vector<std::string> args;
};

TEST(Terminal, AUtf8TerminalGetsTheCharactersAndAnyOtherTheBytes) {
  if (underWine()) GTEST_SKIP() << "a POSIX terminal's locale; the Windows console is set to code page 437 instead";
  if (!hasUtf8Locale()) GTEST_SKIP() << "this host has no C.UTF-8 locale to run the programs in";
  TempDir dir;
  fs::copy(VELTO_SAMPLE_DIR, dir.path(), fs::copy_options::recursive);
  ASSERT_EQ(runProgram(VELTO_LACFG_PATH, {"Language.Txt"}, dir.path()).status, 0);
  for (const Case& run : {Case{VELTO_LACFG_PATH, {"Language.Txt"}}, Case{VELTO_LA_PATH, {"1"}},
                          Case{VELTO_LACFG_PATH, {"Missing.Txt"}}}) {
    // Into a pipe the bytes go as they are, in a UTF-8 locale too.
    RunOptions pipe;
    pipe.environment = {"LC_ALL=C.UTF-8"};
    const RunResult piped = runProgram(run.program, run.args, dir.path(), pipe);
    const std::map<std::string, std::string> files = filesOf(dir.path());
    ASSERT_NE(piped.out.find('\xFE'), std::string::npos);  // there is something to convert
    // UTF-8 also where the locale named is not installed: by its name.
    const std::pair<std::vector<std::string>, bool> settings[] = {
        {{"LC_ALL=C.UTF-8"}, true},       {{"LC_ALL=C"}, false},
        {{"LANG=en_US.UTF-8"}, true},     {{"LC_CTYPE=de_DE.utf8", "LANG=C"}, true},
        {{"LC_ALL=", "LANG=en_US.UTF-8"}, true}, {{"LC_ALL=C", "LANG=en_US.UTF-8"}, false},
        {{"LANG="}, false}};
    for (const auto& [setting, utf8] : settings) {
      const RunResult shown = runProgram(run.program, run.args, dir.path(), onTerminal(setting));
      const std::string context = run.args[0] + " with " + setting.front() + (setting.size() > 1 ? " " + setting[1] : "");
      EXPECT_EQ(shown.out, utf8 ? iconvCp437ToUtf8(piped.out) : piped.out) << context;
      EXPECT_EQ(shown.err, piped.err) << context;
      EXPECT_EQ(shown.status, piped.status) << context;
      EXPECT_EQ(filesOf(dir.path()), files) << context;
    }
  }
}

// A log whose transfer names hold escape sequences, a bell, a backspace,
// DEL and bytes of 0x80 to 0x9F: a terminal is shown each of its control
// bytes as one visible character, and gets none of them; a pipe and the
// files get the bytes.
TEST(Terminal, ALogsControlBytesAreShownNotSent) {
  if (underWine()) GTEST_SKIP() << "a POSIX terminal's locale; the Windows console is set to code page 437 instead";
  if (!hasUtf8Locale()) GTEST_SKIP() << "this host has no C.UTF-8 locale to run the programs in";
  Installation installation;
  const std::string hostile = "\x1B]0;PWN\x07\x1B[2J\b\x7F\x9B\x8E.zip";
  installation.writeLog("Line1.Log", logLine("Public mail session with 1:2/3") + "\r\n" +
                                         logLine(hostile + " 5 bytes apx.") + "\r\n" +
                                         logLine("FIN: 5 bytes 0 min 1 sec") + "\r\n");
  const RunResult piped = installation.analyze({"1"}, RunOptions());
  ASSERT_EQ(piped.status, 0);
  const std::string files = reportsAsShown(installation);
  EXPECT_NE(piped.out.find("\x1B]0;pwn\x07\x1B[2j"), std::string::npos);  // a pipe gets the bytes
  EXPECT_NE(files.find("\x1B]0;pwn\x07\x1B[2j"), std::string::npos);
  const std::pair<const char*, std::string> locales[] = {{"LC_ALL=C.UTF-8", "←]0;pwn•←[2j◘⌂¢Ä.zip"},
                                                        {"LC_ALL=C", "?]0;pwn??[2j????.zip"}};
  for (const auto& [setting, name] : locales) {
    const RunResult shown = installation.analyze({"1"}, onTerminal({setting}));
    EXPECT_EQ(shown.status, 0) << setting;
    EXPECT_EQ(shown.err, piped.err) << setting;
    EXPECT_NE(shown.out.find(name), std::string::npos) << setting;
    for (const char control : {'\x1B', '\x07', '\x7F'})
      EXPECT_EQ(shown.out.find(control), std::string::npos) << setting << ": byte " << int{control};
    if (setting == std::string("LC_ALL=C")) {
      EXPECT_EQ(shown.out.find('\x9B'), std::string::npos) << setting;
    }
    EXPECT_EQ(reportsAsShown(installation), files) << setting;
  }
}

// The operator's own words are shown as typed, in the terminal's encoding,
// the program's texts around them in UTF-8.
TEST(Terminal, ATypedFileNameIsShownAsTyped) {
  if (underWine()) GTEST_SKIP() << "a POSIX terminal's locale; the Windows console is set to code page 437 instead";
  if (!hasUtf8Locale()) GTEST_SKIP() << "this host has no C.UTF-8 locale to run the programs in";
  Installation installation;
  installation.writeWork("Spräche.Txt", "#100\r\nNew caller\r\n");
  const RunResult shown = installation.create({"Spräche.Txt"}, onTerminal({"LC_ALL=C.UTF-8"}));
  EXPECT_EQ(shown.status, 0);
  EXPECT_EQ(shown.out,
            "VeltoLACFG-VeltoLA.Cfg creator. Revision B\n"
            "■ Attaching stream and opening Spräche.Txt for parse.\n"
            "■ Attaching stream and opening VeltoLA.Cfg for write.\n");
  const RunResult controls = installation.create({"a\x1B[2J.Txt"}, onTerminal({"LC_ALL=C"}));
  EXPECT_EQ(controls.status, 100);
  EXPECT_NE(controls.out.find("opening a?[2J.Txt for parse"), std::string::npos);
}

// The error stream is shown for a terminal only when it is one itself:
// with standard output a terminal and standard error a pipe, a typed name's
// bytes reach the error stream as typed.
TEST(Terminal, TheErrorStreamIsShownForATerminalOnlyWhenItIsOne) {
  if (underWine()) GTEST_SKIP() << "a POSIX terminal";
  Installation installation;
  // In a UTF-8 locale too, where the terminal gets the character's UTF-8
  // form, the pipe gets the code page 437 byte.
  std::vector<std::string> locales = {"LC_ALL=C"};
  if (hasUtf8Locale()) locales.push_back("LC_ALL=C.UTF-8");
  for (const std::string& locale : locales) {
    SCOPED_TRACE(locale);
    const RunResult run = installation.create({"\x85.txt"}, onTerminal({locale}));
    EXPECT_EQ(run.status, 100);
    EXPECT_EQ(firstLine(run.err), "***ERROR: Cannot open \x85.txt for read!***\n");
    EXPECT_NE(secondLine(run.err).find("\x85.txt: No such file or directory"), std::string::npos) << run.err;
  }
}

}  // namespace
