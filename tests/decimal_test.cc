/*
 * Pins down the edge cases of turning text into 64-bit numbers and back, where input out of range
 * stops at the limit, and of the 32-bit log counters, which wrap instead.
 */
#include "common/text/decimal.h"

#include <gtest/gtest.h>

#include <limits>

#include "analyzer/scan/log_counters.h"

namespace {

TEST(ParseDecimal, ReadsLikeTheStandardConversion) {
  // Blanks, then one sign, then digits up to the first other character; with no digit there, as in
  // "- 1" or "++1", the result is 0. Leading zeros neither mean octal nor count towards overflow.
  const std::pair<const char*, std::int64_t> cases[] = {
      {"17", 17},   {"05", 5},     {"abc", 0},     {"", 0},       {" \t\n\v\f\r12", 12},
      {"+3", 3},    {"-1", -1},    {"12abc", 12},  {"- 1", 0},    {"1,234", 1},
      {"++1", 0},   {"0300", 300}, {"00000000000000000000000017", 17},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(parseDecimal(text), value) << text;
}

TEST(ParseDecimal, SaturatesInsteadOfWrapping) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  EXPECT_EQ(parseDecimal("9223372036854775807"), kMax);
  EXPECT_EQ(parseDecimal("9223372036854775808"), kMax);
  EXPECT_EQ(parseDecimal("99999999999999999999999"), kMax);
  EXPECT_EQ(parseDecimal("-9223372036854775808"), kMin);
  EXPECT_EQ(parseDecimal("-99999999999999999999999"), kMin);
  EXPECT_EQ(parseDecimal("18446744073709551621"), kMax);  // past 2^64: no wrap to 5
}

TEST(DecimalText, WritesEveryValueWhole) {
  EXPECT_EQ(decimalText(std::int64_t{0}), "0");
  EXPECT_EQ(decimalText(std::int64_t{-2147483648}), "-2147483648");
  // This is above the signed 64-bit maximum, so a conversion through std::int64_t would give -1.
  EXPECT_EQ(decimalText(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
}

TEST(AddWrapping, WrapsModuloTwoToThe32) {
  std::int32_t counter = std::numeric_limits<std::int32_t>::max();
  // Plain signed overflow is undefined in C++, so the step from maximum to minimum needs
  // arithmetic that wraps by definition.
  bump(counter);
  EXPECT_EQ(counter, std::numeric_limits<std::int32_t>::min());
  counter = 0;
  addWrapping(counter, 4294967296LL + 7);  // only the low 32 bits count
  EXPECT_EQ(counter, 7);
  // The low 32 bits of -10 are 4294967286; adding 7 gives 4294967293, which reads as -3 when
  // signed.
  addWrapping(counter, -10);
  EXPECT_EQ(counter, -3);
}

}  // namespace
