// A run's texts as a web page and JSON hold them: UTF-8, escaped.
#pragma once

#include <string>
#include <string_view>

#include "common/console/terminal.h"

// Appends text as HTML text or attribute content: code page 437 (a file's
// or the program's) decoded to Unicode, the command line's taken as UTF-8
// (a byte that is none as U+FFFD); & < > " ' escaped, and each control
// byte but a line feed shown as its code page 437 glyph, as text.
void appendHtml(TextOrigin origin, std::string_view text, std::string& out);

// Appends text as a JSON string, quotes included, decoded as appendHtml
// decodes it; " and \ escaped, and each control byte as \u00XX.
void appendJsonString(TextOrigin origin, std::string_view text, std::string& out);
