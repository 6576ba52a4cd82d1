// Texts as the page and the JSON hold them, byte for byte: what is escaped,
// what a typed word may put in a page, and how each origin is decoded.
#include <gtest/gtest.h>

#include <string>

#include "analyzer/web/web_text.h"

namespace {

std::string html(TextOrigin origin, std::string_view text) {
  std::string out;
  appendHtml(origin, text, out);
  return out;
}

std::string json(TextOrigin origin, std::string_view text) {
  std::string out;
  appendJsonString(origin, text, out);
  return out;
}

TEST(WebText, EscapesMarkupAndDecodesEachOrigin) {
  struct Case {
    TextOrigin origin;
    std::string text;
    std::string html;
    std::string json;
  };
  using enum TextOrigin;
  const Case cases[] = {
      {program, "&<>\"'", "&amp;&lt;&gt;&quot;&#39;", "\"&<>\\\"'\""},
      {file, "a\\b", "a\\b", "\"a\\\\b\""},
      // A file's bytes are code page 437: controls shown as their glyphs in
      // the page, escaped in the JSON; 0x80 and up as the IBM PC's letters.
      {file, "\x01\x1B\x7F\n", "\xE2\x98\xBA\xE2\x86\x90\xE2\x8C\x82\n", "\"\\u0001\\u001B\\u007F\\u000A\""},
      {file, "\x80\x9F\xB3\xFE", "\xC3\x87\xC6\x92\xE2\x94\x82\xE2\x96\xA0", "\"\xC3\x87\xC6\x92\xE2\x94\x82\xE2\x96\xA0\""},
      // Typed words are UTF-8: whole sequences kept, U+0800 in three bytes.
      {commandLine, "\xC3\xA9\xE0\xA0\x80\xF0\x9F\x98\x80", "\xC3\xA9\xE0\xA0\x80\xF0\x9F\x98\x80",
       "\"\xC3\xA9\xE0\xA0\x80\xF0\x9F\x98\x80\""},
      // ... and what is no character, or none to show, is U+FFFD in the
      // page: a stray byte, an overlong NUL, a surrogate, a cut sequence, a
      // control, U+0085, a noncharacter.
      {commandLine, "\x85", "\xEF\xBF\xBD", "\"\xEF\xBF\xBD\""},
      {commandLine, "\xC0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {commandLine, "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {commandLine, "\xE2\x82", "\xEF\xBF\xBD\xEF\xBF\xBD", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {commandLine, "a\x01" "b", "a\xEF\xBF\xBD" "b", "\"a\\u0001b\""},
      {commandLine, "\xC2\x85", "\xEF\xBF\xBD", "\"\xC2\x85\""},
      {commandLine, "\xEF\xBF\xBE\xEF\xB7\x90", "\xEF\xBF\xBD\xEF\xBF\xBD", "\"\xEF\xBF\xBE\xEF\xB7\x90\""},
      {commandLine, "1&<b>", "1&amp;&lt;b&gt;", "\"1&<b>\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(html(c.origin, c.text), c.html) << c.text;
    EXPECT_EQ(json(c.origin, c.text), c.json) << c.text;
  }
}

TEST(WebText, OnlyLiteralsAreMarkup) {
  PageBuilder page;
  page.markup("<p title=\"").typed("\"><script>").markup("\">").fileText("<b>\x07").markup("</p>");
  page.number(std::int64_t{-5}).number(std::uint64_t{18446744073709551615u});
  EXPECT_EQ(page.take(), "<p title=\"&quot;&gt;&lt;script&gt;\">&lt;b&gt;\xE2\x80\xA2</p>-518446744073709551615");
}

}  // namespace
