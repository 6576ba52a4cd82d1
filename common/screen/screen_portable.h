// The portable block screen behind common/screen.h, for its own files only.
#pragma once

#include <cstdint>

#include "common/screen/screen.h"

namespace screen_detail {

// The buckets that may have a key at p.
inline std::uint8_t bucketsAt(const ScreenTables& tables, const char* p) {
  std::uint8_t buckets = 0xFF;
  for (std::size_t k = 0; k < 3; ++k) {
    const auto byte = static_cast<std::uint8_t>(p[k]);
    buckets = static_cast<std::uint8_t>(buckets & tables.low[16 * k + (byte & 15u)] & tables.high[16 * k + (byte >> 4u)]);
  }
  return buckets;
}

template <bool StopsAtLoneCr>
inline bool stopsAt(const char* p) {
  return StopsAtLoneCr && p[0] == '\r' && p[1] != '\n';
}

}  // namespace screen_detail

// The portable block screen: one position at a time.
template <bool StopsAtLoneCr>
ScreenedBlock screenBlocksPortable(const ScreenTables& tables, const char* p, const char* last,
                                   std::uint8_t* buckets) {
  for (; p <= last; p += 32) {
    std::uint32_t bits = 0;
    for (unsigned i = 0; i < 32; ++i) {
      buckets[i] = screen_detail::bucketsAt(tables, p + i);
      if (buckets[i] != 0 || screen_detail::stopsAt<StopsAtLoneCr>(p + i)) bits |= std::uint32_t{1} << i;
    }
    if (bits != 0) return {p, bits};
  }
  return {p, 0};
}
