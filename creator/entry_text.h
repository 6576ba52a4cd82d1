// Finding a language entry and reshaping its text for the pattern file.
#pragma once

#include <string>
#include <string_view>

class LineReader;

// When line holds tag, reads the entry's text (the next line), cleans it,
// appends it with a CR LF to patternFile and sets found.
void copyEntryText(std::string_view line, std::string_view tag, LineReader& languageFile,
                   std::string& patternFile, bool& found);

// Reads the entry's text (the language file's next line), cleans it, cuts
// it at its first percent sign when asked, and appends it with a CR LF.
void appendEntryText(LineReader& languageFile, std::string& patternFile, bool cutAtPercent);

// Reshapes text around its bracket and backslash marks: the first half loses
// everything up to its last mark (and, after a backslash, one more
// character); the second half loses everything before the character that
// precedes its last mark.  A second half whose last mark is its first
// character stays whole.
void cleanEntryText(std::string& text);

// Keeps the characters before the first percent sign; no sign, no text.
void cutAtFirstPercent(std::string& text);
