#include "analyzer/web/web_text.h"

#include <cstdio>

#include "common/text/cp437_utf8.h"
#include "common/text/decimal.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The length of the UTF-8 sequence that starts text, 0 when none does
// (a stray, overlong or cut sequence, a surrogate, a point past U+10FFFF);
// point is its character.
std::size_t utf8Sequence(std::string_view text, char32_t& point) {
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  if (lead < 0x80)
    length = 1;
  else if (lead >= 0xC2 && lead <= 0xDF)
    length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF)
    length = 3;
  else if (lead >= 0xF0 && lead <= 0xF4)
    length = 4;
  if (length == 0 || length > text.size()) return 0;
  point = length == 1 ? lead : lead & (0x7Fu >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0u) != 0x80u) return 0;
    point = point << 6 | (next & 0x3Fu);
  }
  const char32_t lowest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (point < lowest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return 0;
  return length;
}

// Whether a character typed may stand in a page as it is: no control
// character, none of U+0080 to U+009F, no noncharacter.
bool showable(char32_t point) {
  if (point < 0x20 || (point >= 0x7F && point <= 0x9F)) return false;
  if (point >= 0xFDD0 && point <= 0xFDEF) return false;
  return (point & 0xFFFE) != 0xFFFE;
}

// Calls take(character, byte) for each character of text, decoded as its
// origin says; byte is the code page 437 byte it came from, or 0x80 for a
// character of the command line's above ASCII (no control byte).
template <typename Take>
void decode(TextOrigin origin, std::string_view text, Take take) {
  while (!text.empty()) {
    const auto byte = static_cast<unsigned char>(text[0]);
    if (origin != TextOrigin::commandLine) {
      take(unicodeOfCp437(byte), byte);
      text.remove_prefix(1);
      continue;
    }
    char32_t point = 0;
    const std::size_t length = utf8Sequence(text, point);
    take(length == 0 ? kReplacement : point, length == 1 ? byte : static_cast<unsigned char>(0x80));
    text.remove_prefix(length == 0 ? 1 : length);
  }
}

}  // namespace

void appendHtml(TextOrigin origin, std::string_view text, std::string& out) {
  decode(origin, text, [&out, origin](char32_t character, unsigned char byte) {
    if (origin == TextOrigin::commandLine && !showable(character)) {
      appendUtf8(kReplacement, out);
      return;
    }
    switch (character) {
      case '&': out += "&amp;"; return;
      case '<': out += "&lt;"; return;
      case '>': out += "&gt;"; return;
      case '"': out += "&quot;"; return;
      case '\'': out += "&#39;"; return;
      case '\n': out += '\n'; return;
      default: break;
    }
    appendUtf8(isControlByte(byte) ? glyphOfCp437(byte) : character, out);
  });
}

void appendJsonString(TextOrigin origin, std::string_view text, std::string& out) {
  out += '"';
  decode(origin, text, [&out](char32_t character, unsigned char byte) {
    if (character == '"' || character == '\\') {
      out += '\\';
      out += static_cast<char>(character);
    } else if (isControlByte(byte)) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(byte));
      out += escaped;
    } else {
      appendUtf8(character, out);
    }
  });
  out += '"';
}

PageBuilder& PageBuilder::number(std::int64_t value) {
  out_ += decimalText(value);
  return *this;
}

PageBuilder& PageBuilder::number(std::uint64_t value) {
  out_ += decimalText(value);
  return *this;
}
