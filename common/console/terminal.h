// The terminal standard output may be, and how each kind of text is sent to
// it so that it shows what the operator should see and nothing a log holds
// can drive it.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// What standard output is, as far as the bytes sent to it go.
enum class Terminal {
  none,         // a file, a pipe: every text goes as its bytes
  utf8,         // a terminal whose locale's encoding is UTF-8
  codePage437,  // a Windows console, set to code page 437 while the program runs
  other,        // a terminal in another encoding (the C locale among them)
};

// Where a text comes from.
enum class TextOrigin {
  // The programs' own texts: code page 437, their line feeds, backspaces
  // and bells meant as such.
  program,
  // Texts that hold what was taken from a log or a language file (the
  // reports, with the names they list): code page 437, any byte; a line
  // feed ends a line, any other control byte is part of the text.
  file,
  // What the operator typed on the command line: the host's own encoding.
  commandLine,
};

// What out is.  On a Windows console this also makes its output code page
// 437 until restoreConsoleCodePage() (or the end of the process, however
// it ends while it still runs code: a return, Ctrl+C, Ctrl+Break, a closed
// console, std::terminate).
Terminal terminalOf(std::FILE* out);
void restoreConsoleCodePage();

// Appends text as the terminal is to get it.  To none, every text as its
// bytes.  To a terminal, a control byte of a file's text (but its line
// feeds) or of the command line's is shown as one visible character: its
// code page 437 glyph in UTF-8, else "?"; so are the bytes 0x80 to 0x9F of
// a file's text on a terminal in another encoding, which some terminals
// take as controls.  In UTF-8, the bytes of 0x80 and above of the programs'
// texts and of a file's text are their code page 437 characters; the
// command line's are its own encoding's, and stay as they are.
void appendForTerminal(Terminal terminal, TextOrigin origin, std::string_view text, std::string& out);

// Whether a locale of that name encodes in UTF-8, by its name alone: its
// encoding part (after the ".", before any "@") reads UTF-8 or utf8, in
// any letter case.  For a locale the host does not have.
bool namesUtf8Locale(std::string_view name);
