// The reference for the scan's speed: Hyperscan finding every occurrence of
// the texts in a log, and nothing else.
//
//   hyperscan_count TEXTS LOG    (TEXTS: one text a line)
//
// The log is mapped and populated, the texts compiled as literals in block
// mode, and one hs_scan over the whole log counts the matches, which are
// printed.
#include <fcntl.h>
#include <hs/hs.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

int countMatch(unsigned, unsigned long long, unsigned long long, unsigned, void* context) {
  ++*static_cast<unsigned long long*>(context);
  return 0;
}

int fail(const char* what) {
  std::fprintf(stderr, "hyperscan_count: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 3) return fail("usage: hyperscan_count TEXTS LOG");
  std::ifstream textFile(argv[1]);
  std::vector<std::string> texts;
  for (std::string line; std::getline(textFile, line);) texts.push_back(line);
  std::vector<const char*> expressions;
  std::vector<std::size_t> lengths;
  std::vector<unsigned> flags(texts.size(), 0);
  std::vector<unsigned> ids;
  for (const std::string& text : texts) {
    expressions.push_back(text.data());
    lengths.push_back(text.size());
    ids.push_back(static_cast<unsigned>(ids.size()));
  }
  hs_database_t* database = nullptr;
  hs_compile_error_t* error = nullptr;
  if (hs_compile_lit_multi(expressions.data(), flags.data(), ids.data(), lengths.data(),
                           static_cast<unsigned>(texts.size()), HS_MODE_BLOCK, nullptr, &database,
                           &error) != HS_SUCCESS)
    return fail(error != nullptr ? error->message : "the texts do not compile");
  hs_scratch_t* scratch = nullptr;
  if (hs_alloc_scratch(database, &scratch) != HS_SUCCESS) return fail("no scratch space");

  const int fd = open(argv[2], O_RDONLY);
  struct stat status;
  if (fd < 0 || fstat(fd, &status) != 0) return fail("the log cannot be opened");
  const auto size = static_cast<std::size_t>(status.st_size);
  void* bytes = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
  if (bytes == MAP_FAILED) return fail("the log cannot be mapped");

  unsigned long long matches = 0;
  if (hs_scan(database, static_cast<const char*>(bytes), static_cast<unsigned>(size), 0, scratch, countMatch,
              &matches) != HS_SUCCESS)
    return fail("the scan failed");
  std::printf("%llu\n", matches);
  munmap(bytes, size);
  close(fd);
  hs_free_scratch(scratch);
  hs_free_database(database);
  return 0;
}
