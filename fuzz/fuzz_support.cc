#include "fuzz_support.h"

#include "common/console.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace {

char scratch[] = "/tmp/velto-fuzz-XXXXXX";

void removeScratch() {
  std::error_code ec;
  std::filesystem::remove_all(scratch, ec);
}

}  // namespace

void enterScratchDirectory(const char* subdirs) {
  FUZZ_CHECK(mkdtemp(scratch) != nullptr);
  std::atexit(removeScratch);
  std::filesystem::create_directories(std::filesystem::path(scratch) / subdirs);
  FUZZ_CHECK(chdir(scratch) == 0);
}

ProgramRun runMain(int (*main)(int, const char* const[], Console&), const char* const argv[]) {
  int argc = 0;
  while (argv[argc] != nullptr) ++argc;
  char* shownData = nullptr;
  std::size_t shownSize = 0;
  std::FILE* out = open_memstream(&shownData, &shownSize);
  std::FILE* err = std::fopen("/dev/null", "w");
  FUZZ_CHECK(out != nullptr && err != nullptr);
  int status;
  {
    Console console(out, err);
    status = main(argc, argv, console);
  }
  std::fclose(out);
  std::fclose(err);
  ProgramRun run{status, std::string(shownData, shownSize)};
  std::free(shownData);
  return run;
}

void writeFile(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
