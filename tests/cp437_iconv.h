// Code page 437 in UTF-8 as the C library's own converter has it: the
// reference the programs' translation is tested against.
#pragma once

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

inline std::string iconvCp437ToUtf8(const std::string& cp437Bytes) {
  const iconv_t converter = iconv_open("UTF-8", "CP437");
  EXPECT_NE(converter, reinterpret_cast<iconv_t>(-1));
  std::string in = cp437Bytes;
  std::string out(in.size() * 4, '\0');
  char* from = in.data();
  char* to = out.data();
  std::size_t fromLeft = in.size();
  std::size_t toLeft = out.size();
  EXPECT_NE(iconv(converter, &from, &fromLeft, &to, &toLeft), static_cast<std::size_t>(-1));
  iconv_close(converter);
  out.resize(out.size() - toLeft);
  return out;
}
