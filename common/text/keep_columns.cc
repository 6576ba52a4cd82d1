/*
 * Clamps the column range to the text, then cuts a view; the string form copies that cut back into
 * its own text.
 */
#include "common/text/keep_columns.h"

#include <algorithm>

void keepColumns(std::string_view& text, std::int64_t first, std::int64_t last) {
  const std::int64_t from = std::max<std::int64_t>(first, 1);
  const std::int64_t to = std::min<std::int64_t>(last, static_cast<std::int64_t>(text.size()));
  if (to < from) {
    text = text.substr(0, 0);
    return;
  }
  // Columns 2 to 4 of "abcdef" become substr(1, 3), "bcd".
  text = text.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(to - from + 1));
}

void keepColumns(std::string& text, std::int64_t first, std::int64_t last) {
  std::string_view view = text;
  keepColumns(view, first, last);
  text = std::string(view);
}
