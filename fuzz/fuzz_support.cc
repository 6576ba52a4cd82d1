#include "fuzz_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

void enterScratchDirectory(const char* subdirs) {
  char pattern[] = "/tmp/velto-fuzz-XXXXXX";
  const char* dir = mkdtemp(pattern);
  FUZZ_CHECK(dir != nullptr);
  std::filesystem::create_directories(std::filesystem::path(dir) / subdirs);
  FUZZ_CHECK(chdir(dir) == 0);
}

void writeFile(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
