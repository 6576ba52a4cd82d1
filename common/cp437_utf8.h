// Code page 437 as a UTF-8 terminal shows it.
#pragma once

#include <string>
#include <string_view>

// Appends bytes to out with every byte of 0x80 and above written as the
// UTF-8 encoding of its code page 437 character (two or three bytes, each
// character one column wide); bytes below 0x80 are appended as they are.
void appendAsUtf8(std::string_view bytes, std::string& out);
