// The creator on an arbitrary language file: the pattern file always has its
// 14 lines, with the fixed ones in place and none longer than 399 characters,
// and the one warning there is comes only with fillers in every other line.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "common/file/memory_env.h"
#include "creator/create_pattern_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MemoryEnv env("/work");
  env.addFile("Language.Txt", std::string_view(reinterpret_cast<const char*>(data), size));
  const char* const argv[] = {"VeltoLACFG", "Language.Txt", nullptr};
  const ProgramRun run = runMain(createPatternFile, argv, env);
  FUZZ_CHECK(run.status == 0);

  const std::string_view patterns = written(env, "VeltoLA.Cfg");
  std::size_t start = 0;
  int line = 0;
  bool fillersOnly = true;
  for (std::size_t end = patterns.find("\r\n"); end != std::string_view::npos; end = patterns.find("\r\n", start)) {
    const std::string_view text = patterns.substr(start, end - start);
    ++line;
    FUZZ_CHECK(text.size() <= 399);
    FUZZ_CHECK(text.find_first_of("\r\n") == std::string_view::npos);
    if (line == 1) FUZZ_CHECK(text == "CONNECT");
    if (line == 12) FUZZ_CHECK(text == "RING");
    if (line == 13) FUZZ_CHECK(text == "***EMSI Mailer Session");
    if (line == 14) FUZZ_CHECK(text.find('%') == std::string_view::npos);
    if (line != 1 && line != 12 && line != 13) fillersOnly = fillersOnly && text == "********************";
    start = end + 2;
  }
  FUZZ_CHECK(line == 14 && start == patterns.size());
  if (!run.errors.empty())
    FUZZ_CHECK(fillersOnly && run.errors == "***WARNING: No language entry found in Language.Txt; "
                                            "VeltoLA.Cfg holds fillers only!***\n");
  else if (fillersOnly)  // an entry whose text is the filler's
    FUZZ_CHECK(std::string_view(reinterpret_cast<const char*>(data), size).find('#') != std::string_view::npos);
  return 0;
}
