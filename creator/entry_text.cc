#include "creator/entry_text.h"

#include <cstdint>

#include "common/text/keep_columns.h"
#include "common/file/line_reader.h"

namespace {

constexpr std::string_view kMarks = "]\\";

// The first half of an entry's text keeps what follows its last mark; after
// a backslash one more character goes too.
void cleanFirstHalf(std::string_view& half) {
  const std::size_t mark = half.find_last_of(kMarks);
  if (mark == std::string_view::npos) return;
  const auto position = static_cast<std::int64_t>(mark) + 1;
  keepColumns(half, position + (half[mark] == ']' ? 1 : 2), lastColumn(half));
}

// The second half keeps its last mark, the one character before it, and
// what follows.
void cleanSecondHalf(std::string_view& half) {
  const std::size_t mark = half.find_last_of(kMarks);
  if (mark == std::string_view::npos) return;
  const auto position = static_cast<std::int64_t>(mark) + 1;
  if (position >= 2) keepColumns(half, position - 1, lastColumn(half));
}

}  // namespace

void copyEntryText(std::string_view line, std::string_view tag, LineReader& languageFile,
                   std::string& patternFile, bool& found) {
  if (line.find(tag) == std::string_view::npos) return;
  appendEntryText(languageFile, patternFile, false);
  found = true;
}

void appendEntryText(LineReader& languageFile, std::string& patternFile, bool cutAtPercent) {
  std::string text(languageFile.readLine());
  cleanEntryText(text);
  if (cutAtPercent) cutAtFirstPercent(text);
  patternFile += text;
  patternFile += "\r\n";
}

void cleanEntryText(std::string& text) {
  const std::string_view whole = text;
  const std::size_t half = whole.size() / 2;
  std::string_view first = whole.substr(0, half);
  std::string_view second = whole.substr(half);
  cleanFirstHalf(first);
  cleanSecondHalf(second);
  text = std::string(first) + std::string(second);
}

void cutAtFirstPercent(std::string& text) {
  const std::size_t percent = text.find('%');
  if (percent == std::string::npos) {
    text.clear();
    return;
  }
  keepColumns(text, 1, static_cast<std::int64_t>(percent));
}
