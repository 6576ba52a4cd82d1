// What a terminal is sent for each kind of text, and the code page 437
// characters it is sent them as.
#include "common/console/terminal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/text/cp437_utf8.h"
#include "tests/cp437_iconv.h"

namespace {

std::string utf8Of(char32_t character) {
  std::string out;
  appendUtf8(character, out);
  return out;
}

TEST(Cp437, EveryByteIsTheCharacterTheCLibraryKnows) {
  for (unsigned byte = 0; byte < 256; ++byte) {
    const std::string one(1, static_cast<char>(byte));
    std::string converted;
    appendAsUtf8(one, converted);
    EXPECT_EQ(converted, iconvCp437ToUtf8(one)) << "byte " << byte;
    EXPECT_EQ(utf8Of(unicodeOfCp437(static_cast<unsigned char>(byte))), iconvCp437ToUtf8(one)) << "byte " << byte;
  }
}

// The IBM PC screen's glyphs of the control bytes, in byte order.
TEST(Cp437, ControlBytesHaveTheScreensGlyphs) {
  const std::vector<std::string> glyphs = {"␀", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙",
                                           "♂", "♀", "♪", "♫", "☼", "►", "◄", "↕", "‼", "¶", "§",
                                           "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼"};
  for (unsigned byte = 0; byte < 0x20; ++byte)
    EXPECT_EQ(utf8Of(glyphOfCp437(static_cast<unsigned char>(byte))), glyphs[byte]) << "byte " << byte;
  EXPECT_EQ(utf8Of(glyphOfCp437(0x7F)), "⌂");
  EXPECT_EQ(utf8Of(glyphOfCp437('A')), "A");
  EXPECT_EQ(utf8Of(glyphOfCp437(0xFE)), "■");
}

std::string sent(Terminal terminal, TextOrigin origin, const std::string& text) {
  std::string out;
  appendForTerminal(terminal, origin, text, out);
  return out;
}

struct Case {
  Terminal terminal;
  TextOrigin origin;
  std::string text;
  std::string shown;
};

TEST(Terminal, EachKindOfTextIsSentAsTheTerminalMustShowIt) {
  using T = Terminal;
  using O = TextOrigin;
  const std::string hostile = "a\x1B]0;PWN\x07\x1B[2J\b\x7F\x9B\x8E\xFE\n";
  const std::vector<Case> cases = {
      // A file or a pipe: the bytes, whatever their origin.
      {T::none, O::program, hostile, hostile},
      {T::none, O::file, hostile, hostile},
      {T::none, O::commandLine, hostile, hostile},
      // The programs' own controls work; their code page 437 shows in UTF-8.
      {T::utf8, O::program, "\a\a\xFE x\b\n", "\a\a■ x\b\n"},
      {T::other, O::program, "\a\a\xFE x\b\n", "\a\a\xFE x\b\n"},
      {T::codePage437, O::program, "\a\a\xFE x\b\n", "\a\a\xFE x\b\n"},
      // A file's controls are shown, its line feeds end lines.
      {T::utf8, O::file, hostile, "a←]0;PWN•←[2J◘⌂¢Ä■\n"},
      {T::other, O::file, hostile, "a?]0;PWN??[2J????\xFE\n"},
      {T::codePage437, O::file, hostile, "a?]0;PWN??[2J??\x9B\x8E\xFE\n"},
      // The edges of the bytes some terminals take as controls: 0x80 to 0x9F.
      {T::utf8, O::file, "\x7F\x80\x9F\xA0", "⌂Çƒá"},
      {T::other, O::file, "\x7F\x80\x9F\xA0", "???\xA0"},
      {T::codePage437, O::file, "\x7F\x80\x9F\xA0", "?\x80\x9F\xA0"},
      // The command line's own encoding stays, its controls are shown.
      {T::utf8, O::commandLine, "Spr\xC3\xA4" "che\x1B\n", "Spr\xC3\xA4" "che←◙"},
      {T::other, O::commandLine, "Spr\xE4" "che\x1B\x9B", "Spr\xE4" "che?\x9B"},
      {T::codePage437, O::commandLine, "x\x07", "x?"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sent(c.terminal, c.origin, c.text), c.shown)
        << "terminal " << static_cast<int>(c.terminal) << ", origin " << static_cast<int>(c.origin);
  }
}

TEST(Terminal, AUtf8LocaleIsKnownByItsName) {
  for (const char* name : {"en_US.UTF-8", "de_DE.utf8", "C.UTF-8", "sr_RS.UTF-8@latin", "x.Utf-8"})
    EXPECT_TRUE(namesUtf8Locale(name)) << name;
  for (const char* name : {"C", "POSIX", "en_US", "en_US.ISO-8859-1", "de_DE@euro", "UTF-8", "en_US.UTF-16", ""})
    EXPECT_FALSE(namesUtf8Locale(name)) << name;
}

}  // namespace
