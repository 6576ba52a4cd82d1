// Cutting texts by 1-based column positions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Replaces text by its characters at 1-based positions first through last,
// both included.  Positions before 1 or past the end contribute nothing; when
// last < first, or first lies past the end, the text becomes empty.  The
// result is never longer than the text.
void keepColumns(std::string_view& text, std::int64_t first, std::int64_t last);
void keepColumns(std::string& text, std::int64_t first, std::int64_t last);

// The column of a text's last character: its length.
inline std::int64_t lastColumn(std::string_view text) { return static_cast<std::int64_t>(text.size()); }
