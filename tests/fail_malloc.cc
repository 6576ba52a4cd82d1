// A library preloaded into a program under test (LD_PRELOAD) that has one
// allocation fail: for VELTO_FAIL "malloc-SIZE-N", the Nth allocation of
// exactly SIZE bytes.  Every other allocation goes to the C library's own
// allocator.  Not for a sanitizer build, whose allocator this one would
// bypass.
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

// The allocation VELTO_FAIL names, read at the first allocation.
struct FailedAllocation {
  std::size_t size = 0;
  unsigned long nth = 0;
  unsigned long seen = 0;
};

FailedAllocation readFailedAllocation() {
  FailedAllocation failed;
  const char* const named = std::getenv("VELTO_FAIL");
  if (named == nullptr || std::strncmp(named, "malloc-", 7) != 0) return failed;
  char* rest = nullptr;
  failed.size = std::strtoul(named + 7, &rest, 10);
  if (*rest == '-') failed.nth = std::strtoul(rest + 1, nullptr, 10);
  return failed;
}

}  // namespace

// The C library's own allocator, under its other name: no dlsym, which may
// allocate itself.
extern "C" void* __libc_malloc(std::size_t size);

extern "C" void* malloc(std::size_t size) {
  // One thread: the programs under test have no other.
  static bool read = false;
  static FailedAllocation failed;
  if (!read) {
    read = true;
    failed = readFailedAllocation();
  }
  if (failed.nth != 0 && size == failed.size && ++failed.seen == failed.nth) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_malloc(size);
}
