// The standard decimal conversion of the programs' numeric texts.
#pragma once

#include <cstdint>
#include <string_view>

// Skips leading white space (blank, tab, newline, vertical tab, form feed,
// CR), takes an optional "+" or "-" and then decimal digits up to the first
// other character.  A text without digits gives 0.  A value beyond the 64-bit
// range saturates at its nearest end instead of wrapping.
std::int64_t parseDecimal(std::string_view text);

// Wrapping 32-bit additions for the counters: the low 32 bits of the amount
// are added modulo 2 to the power 32, without undefined behaviour.
inline void addWrapping(std::int32_t& counter, std::int64_t amount) {
  counter = static_cast<std::int32_t>(static_cast<std::uint32_t>(counter) +
                                      static_cast<std::uint32_t>(static_cast<std::uint64_t>(amount)));
}
inline void bump(std::int32_t& counter) { addWrapping(counter, 1); }
