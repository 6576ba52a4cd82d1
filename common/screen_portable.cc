// The portable screen: one position at a time.
#include "common/screen.h"

#include "common/screen_engines.h"

namespace {

// The buckets that may have a key at p.
std::uint8_t bucketsAt(const ScreenTables& tables, const char* p) {
  std::uint8_t buckets = 0xFF;
  for (std::size_t k = 0; k < 3; ++k) {
    const auto byte = static_cast<std::uint8_t>(p[k]);
    buckets = static_cast<std::uint8_t>(buckets & tables.low[16 * k + (byte & 15u)] & tables.high[16 * k + (byte >> 4u)]);
  }
  return buckets;
}

template <unsigned Stops>
bool stopsAt(const char* p) {
  return ((Stops & kStopLoneCr) != 0 && p[0] == '\r' && p[1] != '\n') || ((Stops & kStopNul) != 0 && p[0] == '\0') ||
         ((Stops & kStopLineFeed) != 0 && p[0] == '\n');
}

}  // namespace

template <unsigned Stops>
ScreenedBlock screenBlocksPortable(const ScreenTables& tables, const char* p, const char* last,
                                   std::uint8_t* buckets) {
  for (; p <= last; p += 32) {
    std::uint32_t bits = 0;
    for (unsigned i = 0; i < 32; ++i) {
      buckets[i] = bucketsAt(tables, p + i);
      if (buckets[i] != 0 || stopsAt<Stops>(p + i)) bits |= std::uint32_t{1} << i;
    }
    if (bits != 0) return {p, bits};
  }
  return {p, 0};
}

bool holdsCrOrNulPortable(const char* begin, const char* end) {
  for (; begin < end; ++begin)
    if (*begin == '\r' || *begin == '\0') return true;
  return false;
}

template ScreenedBlock screenBlocksPortable<0>(const ScreenTables&, const char*, const char*, std::uint8_t*);
template ScreenedBlock screenBlocksPortable<kStopLoneCr | kStopNul>(const ScreenTables&, const char*, const char*,
                                                                    std::uint8_t*);
template ScreenedBlock screenBlocksPortable<kStopLoneCr | kStopNul | kStopLineFeed>(const ScreenTables&, const char*,
                                                                                    const char*, std::uint8_t*);
