#include "common/process/memory_reserve.h"

#include <cstdlib>
#include <new>

namespace {

// The memory held back, until an allocation fails: the one state that a new
// handler can reach.
void* gReserve = nullptr;
constexpr std::size_t kReserve = 64 * 1024;

}  // namespace

void throwOutOfMemory() {
  std::free(gReserve);
  gReserve = nullptr;
  std::set_new_handler(nullptr);  // a later failure throws at once
  throw std::bad_alloc();
}

bool holdMemoryReserve() {
  gReserve = std::malloc(kReserve);
  if (gReserve == nullptr) return false;
  std::set_new_handler(throwOutOfMemory);
  return true;
}
