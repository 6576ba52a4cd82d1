/*
 * Runs each cut of one table through keepColumns twice, on a string and on a view, expecting the
 * same text.
 */
#include "common/text/keep_columns.h"

#include <gtest/gtest.h>

namespace {

struct Cut {
  const char* text;
  // Columns count from 1 and both ends are kept: 3 to 6 of "abcdef" is "cdef".
  std::int64_t first;
  std::int64_t last;
  const char* expected;
};

TEST(KeepColumns, KeepsTheColumnsAsked) {
  // Ends outside the text are clamped, so -5 to 1 gives "a"; a reversed range gives nothing.
  const Cut cuts[] = {
      {"abcdef", 1, 3, "abc"},    {"abcdef", 3, 6, "cdef"},  {"abcdef", 2, 2, "b"},
      {"abcdef", 0, 2, "ab"},     {"abcdef", -5, 1, "a"},    {"abcdef", 4, 100, "def"},
      {"abcdef", 6, 6, "f"},      {"abcdef", 7, 9, ""},      {"abcdef", 4, 3, ""},
      {"abcdef", 1, 0, ""},       {"", 1, 5, ""},            {"abcdef", 19, 25, ""},
  };
  for (const Cut& cut : cuts) {
    std::string text = cut.text;
    keepColumns(text, cut.first, cut.last);
    EXPECT_EQ(text, cut.expected) << cut.text << " " << cut.first << ".." << cut.last;
    std::string_view view = cut.text;
    keepColumns(view, cut.first, cut.last);
    EXPECT_EQ(view, cut.expected);
  }
}

}  // namespace
