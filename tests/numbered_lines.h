// Test logs of numbered lines of varied length.
#pragma once

#include <cstddef>
#include <string>

// Numbered lines of 1 to 90 characters with CR LF ends, about `size` bytes.
inline std::string numberedLines(std::size_t size) {
  std::string bytes;
  for (int i = 0; bytes.size() < size; ++i)
    bytes += std::to_string(i) + std::string(static_cast<std::size_t>(i * 7 % 90), 'x') + "\r\n";
  return bytes;
}
