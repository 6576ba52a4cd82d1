// A reader of JSON texts, for the analyzer's own history: it checks that a
// text is one JSON value and hands on each number and string in it by its
// path ("connects.total", "lines[]"), keeping nothing itself.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// A number or string of a JSON text.  A whole number (no fraction, no
// exponent) is kept as its sign and magnitude, and as a signed value where
// it fits one; one that fits no 64 bits (below -2^63, above 2^64 - 1) is no
// number the reader takes.  A string's text is the string decoded, with
// \uXXXX escapes of anything but ASCII as "?".
struct JsonScalar {
  enum class Kind { number, string, literal } kind;
  std::int64_t number = 0;       // a whole number within int64, else 0
  std::uint64_t magnitude = 0;   // a whole number's, else 0
  bool negative = false;
  std::string text;
};

using JsonVisitor = std::function<void(std::string_view path, const JsonScalar& scalar)>;

// Whether text is one JSON value (blanks around it allowed), calling visit
// for each of its scalars on the way; at most `depth` levels deep.
bool readJson(std::string_view text, const JsonVisitor& visit, int depth = 32);
