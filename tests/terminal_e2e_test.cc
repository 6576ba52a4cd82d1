// Both programs with standard output on a terminal: in a UTF-8 locale the
// code page 437 bytes reach it as their UTF-8 characters, in any other
// locale as they are; standard error, the status and every file are those
// of a run into a pipe.
#include <gtest/gtest.h>
#include <iconv.h>
#include <locale.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "installation.h"

namespace {

namespace fs = std::filesystem;

// The code page 437 bytes in UTF-8, as the C library's own converter has them.
std::string utf8Of(const std::string& cp437Bytes) {
  const iconv_t converter = iconv_open("UTF-8", "CP437");
  EXPECT_NE(converter, reinterpret_cast<iconv_t>(-1));
  std::string in = cp437Bytes;
  std::string out(in.size() * 3, '\0');
  char* from = in.data();
  char* to = out.data();
  std::size_t fromLeft = in.size();
  std::size_t toLeft = out.size();
  EXPECT_NE(iconv(converter, &from, &fromLeft, &to, &toLeft), static_cast<std::size_t>(-1));
  iconv_close(converter);
  out.resize(out.size() - toLeft);
  return out;
}

std::map<std::string, std::string> filesOf(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    if (entry.is_regular_file()) files[entry.path().string()] = TempDir::readFile(entry.path());
  return files;
}

struct Case {
  const char* program;
  std::vector<std::string> args;
};

TEST(Terminal, AUtf8TerminalGetsTheCharactersAndAnyOtherTheBytes) {
  if (underWine()) GTEST_SKIP() << "a POSIX terminal's locale; the Windows console is set to code page 437 instead";
  const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  if (utf8 == static_cast<locale_t>(nullptr)) GTEST_SKIP() << "this host has no C.UTF-8 locale to run the programs in";
  freelocale(utf8);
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
    for (const char* locale : {"C.UTF-8", "C"}) {
      RunOptions terminal(StdoutMode::terminal);
      terminal.environment = {std::string("LC_ALL=") + locale};
      const RunResult shown = runProgram(run.program, run.args, dir.path(), terminal);
      const std::string context = run.args[0] + " in " + locale;
      EXPECT_EQ(shown.out, locale == std::string("C") ? piped.out : utf8Of(piped.out)) << context;
      EXPECT_EQ(shown.err, piped.err) << context;
      EXPECT_EQ(shown.status, piped.status) << context;
      EXPECT_EQ(filesOf(dir.path()), files) << context;
    }
  }
}

}  // namespace
