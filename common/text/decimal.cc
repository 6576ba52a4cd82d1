/*
 * Converts between text and 64-bit integers. Parsing gathers an unsigned magnitude first and
 * applies sign and range at the end, so no signed step can overflow.
 */
#include "common/text/decimal.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace {

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

std::int64_t parseDecimal(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

  // Accumulate the magnitude as unsigned; 18 digits always fit, after that
  // it stops growing once past the range.
  constexpr std::uint64_t kLimit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;
  std::uint64_t magnitude = 0;
  const std::size_t safeEnd = std::min(text.size(), i + 18);
  for (; i < safeEnd && text[i] >= '0' && text[i] <= '9'; ++i)
    magnitude = magnitude * 10 + static_cast<std::uint64_t>(text[i] - '0');
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const auto digit = static_cast<std::uint64_t>(text[i] - '0');
    // kLimit is 2^63. After 922337203685477580 a digit 8 gives exactly kLimit, while a 9 gives
    // kLimit + 1, which stays there through further digits.
    magnitude = magnitude > (kLimit - digit) / 10 ? kLimit + 1 : magnitude * 10 + digit;
  }
  if (negative) {
    // A magnitude of 2^63 has no positive signed form to negate, so it is answered here.
    if (magnitude >= kLimit) return std::numeric_limits<std::int64_t>::min();
    return -static_cast<std::int64_t>(magnitude);
  }
  if (magnitude >= kLimit) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(magnitude);
}

std::string decimalText(std::int64_t value) {
  // The longest value takes 20 characters; to_chars writes no closing NUL, so its end pointer sets
  // the length.
  char digits[24];
  return std::string(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

std::string decimalText(std::uint64_t value) {
  char digits[24];
  return std::string(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}
