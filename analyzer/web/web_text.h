// A run's texts as a web page and JSON hold them: UTF-8, escaped.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/console/terminal.h"

// Appends text as HTML text or attribute content: code page 437 (a file's
// or the program's) decoded to Unicode, each control byte but a line feed
// shown as its code page 437 glyph; the command line's taken as UTF-8, with
// each byte that is none, each control character, each of U+0080 to U+009F
// and each noncharacter as U+FFFD.  & < > " ' escaped.
void appendHtml(TextOrigin origin, std::string_view text, std::string& out);

// Appends text as a JSON string, quotes included, decoded as appendHtml
// decodes it but for the controls: " and \ escaped, each control byte (and
// DEL) as \u00XX.
void appendJsonString(TextOrigin origin, std::string_view text, std::string& out);

// Markup the program writes: only a literal of its source can be one, so
// nothing a log or an operator typed ever becomes markup.
class Markup {
 public:
  consteval Markup(const char* text) : text_(text) {}  // NOLINT: a literal is markup
  std::string_view text() const { return text_; }

 private:
  std::string_view text_;
};

// A web page built in order: markup from the program's literals, and every
// value as escaped text.
class PageBuilder {
 public:
  PageBuilder& markup(Markup markup) {
    out_ += markup.text();
    return *this;
  }
  // The program's own words, a file's text and the command line's.
  PageBuilder& text(std::string_view program) { return add(TextOrigin::program, program); }
  PageBuilder& fileText(std::string_view cp437) { return add(TextOrigin::file, cp437); }
  PageBuilder& typed(std::string_view typed) { return add(TextOrigin::commandLine, typed); }
  PageBuilder& number(std::int64_t value);
  PageBuilder& number(std::uint64_t value);
  std::string take() { return std::move(out_); }

 private:
  PageBuilder& add(TextOrigin origin, std::string_view text) {
    appendHtml(origin, text, out_);
    return *this;
  }
  std::string out_;
};
