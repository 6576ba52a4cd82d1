// Decimal numbers in text: the standard conversion of the programs' numeric
// texts, and the digits the reports write.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Skips leading white space (blank, tab, newline, vertical tab, form feed,
// CR), takes an optional "+" or "-" and then decimal digits up to the first
// other character.  A text without digits gives 0.  A value beyond the 64-bit
// range saturates at its nearest end instead of wrapping.
std::int64_t parseDecimal(std::string_view text);

// The decimal digits of a value, with a "-" before a negative one.
std::string decimalText(std::int64_t value);
std::string decimalText(std::uint64_t value);
