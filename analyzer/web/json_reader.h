// A reader of JSON texts, for the analyzer's own history: it checks that a
// text is one JSON value and hands on each number and string in it by its
// path ("connects.total", "lines[]"), keeping nothing itself.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// A number or string of a JSON text.  A number's value is kept where it is
// a whole number within 64 bits; a string's text is the string decoded,
// with \uXXXX escapes of anything but ASCII as "?".
struct JsonScalar {
  enum class Kind { number, string, literal } kind;
  std::int64_t number = 0;
  std::string text;
};

using JsonVisitor = std::function<void(std::string_view path, const JsonScalar& scalar)>;

// Whether text is one JSON value (blanks around it allowed), calling visit
// for each of its scalars on the way; at most `depth` levels deep.
bool readJson(std::string_view text, const JsonVisitor& visit, int depth = 32);
