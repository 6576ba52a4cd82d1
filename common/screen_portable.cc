// The portable look for CR and NUL: one byte at a time.
#include "common/screen.h"

bool holdsCrOrNulPortable(const char* begin, const char* end) {
  for (; begin < end; ++begin)
    if (*begin == '\r' || *begin == '\0') return true;
  return false;
}
