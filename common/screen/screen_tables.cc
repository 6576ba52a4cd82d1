// Filling the screen's tables, for every engine.
#include <cstdint>

#include "common/screen/screen.h"

void ScreenTables::letThrough(std::string_view key, std::size_t bucket) {
  const auto bit = static_cast<std::uint8_t>(1u << bucket);
  for (std::size_t k = 0; k < 3; ++k) {
    if (k >= key.size()) {  // a short key: any byte, 0x80 and above too
      for (std::size_t half = 0; half < 16; ++half) {
        low[16 * k + half] |= bit;
        high[16 * k + half] |= bit;
      }
      highBytes = true;
      continue;
    }
    const auto byte = static_cast<std::uint8_t>(key[k]);
    low[16 * k + (byte & 15u)] |= bit;
    high[16 * k + (byte >> 4u)] |= bit;
    highBytes |= byte >= 0x80;
  }
}
