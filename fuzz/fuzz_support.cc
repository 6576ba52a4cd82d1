#include "fuzz_support.h"

#include "common/console/console.h"
#include "common/file/memory_env.h"
#include "tests/sample_patterns.h"

ProgramRun runMain(int (*main)(int, const char* const[], Console&, Env&), const char* const argv[], Env& env) {
  int argc = 0;
  while (argv[argc] != nullptr) ++argc;
  ProgramRun run{0, {}, {}};
  {
    Console console(run.shown, run.errors);
    run.status = main(argc, argv, console, env);
  }
  return run;
}

std::string_view written(const MemoryEnv& env, const std::string& path) {
  const std::optional<std::string_view> bytes = env.contents(path);
  FUZZ_CHECK(bytes.has_value());
  return *bytes;
}

const std::string& samplePatternFile() {
  static const std::string file = sample::patternFile();
  return file;
}
