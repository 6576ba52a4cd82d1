// Code page 437 as a UTF-8 terminal shows it.
#pragma once

#include <string>
#include <string_view>

// The Unicode character of a code page 437 byte: bytes below 0x80 are ASCII
// (their own code points, the control bytes included), the others the IBM
// PC's letters, signs and line-drawing characters.
char32_t unicodeOfCp437(unsigned char byte);

// The visible character the IBM PC's screen showed for a control byte (0x00
// to 0x1F, and 0x7F): 0x07 as "•", 0x1B as "←", 0x7F as "⌂"; 0x00, a blank
// there, as "␀".  Any other byte: its own character, unicodeOfCp437.
char32_t glyphOfCp437(unsigned char byte);

// Whether the byte is a control byte: 0x00 to 0x1F, or 0x7F.
constexpr bool isControlByte(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// Appends the UTF-8 encoding of a character.
void appendUtf8(char32_t character, std::string& out);

// Appends bytes to out with every byte of 0x80 and above written as the
// UTF-8 encoding of its code page 437 character (two or three bytes, each
// character one column wide); bytes below 0x80 are appended as they are.
void appendAsUtf8(std::string_view bytes, std::string& out);
