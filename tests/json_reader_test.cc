// The history's JSON reader: what it takes as JSON, and the numbers and
// strings it hands on.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "analyzer/web/json_reader.h"

namespace {

// The one scalar of text, or nullopt when text is no JSON.
std::optional<JsonScalar> scalarOf(const std::string& text) {
  std::optional<JsonScalar> found;
  if (!readJson(text, [&found](std::string_view, const JsonScalar& scalar) { found = scalar; })) return std::nullopt;
  return found;
}

TEST(JsonReader, TakesEveryWholeNumberOf64BitsAndRefusesTheRest) {
  const struct {
    const char* text;
    bool json;
    std::int64_t number;
    std::uint64_t magnitude;
  } numbers[] = {
      {"0", true, 0, 0},
      {"18446744073709551615", true, 0, 18446744073709551615u},  // 2^64 - 1: no int64, a magnitude
      {"9223372036854775807", true, 9223372036854775807, 9223372036854775807u},
      {"-9223372036854775808", true, INT64_MIN, 9223372036854775808u},
      {"1234567890123456789", true, 1234567890123456789, 1234567890123456789u},  // 19 digits, not wrapped
      {"18446744073709551616", false, 0, 0},
      {"99999999999999999999", false, 0, 0},
      {"-9223372036854775809", false, 0, 0},
      {"1.5", true, 0, 0},
      {"1e3", true, 0, 0},
      {"01", false, 0, 0},
      {"-", false, 0, 0},
  };
  for (const auto& n : numbers) {
    SCOPED_TRACE(n.text);
    const std::optional<JsonScalar> scalar = scalarOf(n.text);
    ASSERT_EQ(scalar.has_value(), n.json);
    if (!n.json) continue;
    EXPECT_EQ(scalar->number, n.number);
    EXPECT_EQ(scalar->magnitude, n.magnitude);
  }
}

TEST(JsonReader, ReadsStringsAndNestingAsJsonDefinesThem) {
  const struct {
    std::string text;
    std::optional<std::string> string;  // nullopt: no JSON
  } strings[] = {
      {R"("a\u001Bb")", std::string("a\x1B" "b")},
      {R"("a\/b")", std::string("a/b")},
      {R"("\u00e9")", std::string("?")},
      {"\"a\tb\"", std::nullopt},  // a raw tab is a control byte
      {R"("a\x")", std::nullopt},
      {R"("a)", std::nullopt},
      {R"({"a": "b"} x)", std::nullopt},  // text after the value
      {R"({"a": "b"}  )", std::string("b")},
  };
  for (const auto& s : strings) {
    SCOPED_TRACE(s.text);
    const std::optional<JsonScalar> scalar = scalarOf(s.text);
    ASSERT_EQ(scalar.has_value(), s.string.has_value());
    if (s.string) {
      EXPECT_EQ(scalar->text, *s.string);
    }
  }
  const auto nested = [](int levels) { return std::string(static_cast<std::size_t>(levels - 1), '[') + "1" +
                                               std::string(static_cast<std::size_t>(levels - 1), ']'); };
  EXPECT_TRUE(scalarOf(nested(32)));
  EXPECT_FALSE(scalarOf(nested(33)));
}

}  // namespace
