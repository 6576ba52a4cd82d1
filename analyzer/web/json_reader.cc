/*
 * Checks by recursive descent that a text is one JSON value and hands each scalar in it to the
 * visitor with its path. document() starts value(), which passes objects to members() and arrays
 * to elements(), and both call value() again for what they hold. They share the read position, one
 * path string that grows on the way in and is cut back on the way out, and one reused scalar. The
 * visitor runs while the text is still being read, so it may have been given values before a later
 * fault makes the result false.
 */
#include "analyzer/web/json_reader.h"

namespace {

class Reader {
 public:
  Reader(std::string_view text, const JsonVisitor& visit, int depth)
      : text_(text), visit_(visit), depth_(depth), scalar_{JsonScalar::Kind::literal, 0, 0, false, {}} {}

  bool document() {
    if (!value()) return false;
    blanks();
    // Only blanks may follow the value: "{} {}" stops at the second brace and is refused.
    return at_ == text_.size();
  }

 private:
  void blanks() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
      ++at_;
  }
  bool take(char c) {
    blanks();
    if (at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }
  bool literal(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }
  static bool hexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

  // Appends the string's text to out.
  bool string(std::string& out) {
    if (!take('"')) return false;
    while (at_ < text_.size() && text_[at_] != '"') {
      // The plain run up to the next quote, escape or control byte, at once.
      std::size_t end = at_;
      while (end < text_.size() && text_[end] != '"' && text_[end] != '\\' &&
             static_cast<unsigned char>(text_[end]) >= 0x20)
        ++end;
      out.append(text_, at_, end - at_);
      at_ = end;
      if (at_ >= text_.size() || text_[at_] == '"') break;
      char c = text_[at_++];
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c == '\\') {
        if (at_ >= text_.size()) return false;
        c = text_[at_++];
        switch (c) {
          case '"': case '\\': case '/': break;
          case 'b': c = '\b'; break;
          case 'f': c = '\f'; break;
          case 'n': c = '\n'; break;
          case 'r': c = '\r'; break;
          case 't': c = '\t'; break;
          case 'u': {
            unsigned point = 0;
            for (int i = 0; i < 4; ++i, ++at_) {
              if (at_ >= text_.size() || !hexDigit(text_[at_])) return false;
              const char h = text_[at_];
              point = point * 16 + static_cast<unsigned>(h <= '9' ? h - '0' : (h | 0x20) - 'a' + 10);
            }
            // Each escape is decoded alone, so a surrogate pair gives two question marks.
            c = point < 0x80 ? static_cast<char>(point) : '?';
            break;
          }
          default: return false;
        }
      }
      out += c;
    }
    return take('"');
  }

  bool number(JsonScalar& scalar) {
    const std::size_t start = at_;
    if (at_ < text_.size() && text_[at_] == '-') ++at_;
    const std::size_t digits = at_;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
    // Refuses a number without digits and one with a leading zero: "-" and "007" fail, "0" and
    // "-0" pass.
    if (at_ == digits || (at_ - digits > 1 && text_[digits] == '0')) return false;
    const std::size_t wholeEnd = at_;
    bool whole = true;
    if (at_ < text_.size() && text_[at_] == '.') {
      whole = false;
      const std::size_t fraction = ++at_;
      while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
      if (at_ == fraction) return false;
    }
    if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
      whole = false;
      ++at_;
      if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
      const std::size_t exponent = at_;
      while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
      if (at_ == exponent) return false;
    }
    scalar.kind = JsonScalar::Kind::number;
    scalar.number = 0;
    scalar.magnitude = 0;
    scalar.negative = text_[start] == '-';
    // A fraction or an exponent is checked but not evaluated: 1.5 and 1e3 both reach the visitor
    // with number and magnitude 0.
    if (!whole) return true;
    constexpr std::uint64_t kMost = ~std::uint64_t{0};
    for (std::size_t i = digits; i < wholeEnd; ++i) {
      const auto digit = static_cast<std::uint64_t>(text_[i] - '0');
      // Tested before the multiplication, which would wrap unnoticed. For digit 6 the limit is
      // 1844674407370955160, so a magnitude of 1844674407370955161 is refused; for digit 5 it is
      // just allowed and gives 2^64 - 1.
      if (scalar.magnitude > (kMost - digit) / 10) return false;  // fits no 64 bits
      scalar.magnitude = scalar.magnitude * 10 + digit;
    }
    constexpr std::uint64_t kLeastMagnitude = std::uint64_t{1} << 63;  // of -2^63
    if (scalar.negative && scalar.magnitude > kLeastMagnitude) return false;
    if (scalar.negative)
      scalar.number = static_cast<std::int64_t>(0 - scalar.magnitude);
    else if (scalar.magnitude < kLeastMagnitude)
      scalar.number = static_cast<std::int64_t>(scalar.magnitude);
    return true;
  }

  bool value() {
    // Counted before going deeper, which bounds the recursion. A false return may leave depth_ and
    // path_ as they are, since a failure ends the whole read.
    if (--depth_ < 0) return false;
    blanks();
    if (at_ >= text_.size()) return false;
    bool read = false;
    const char c = text_[at_];
    if (c == '{') {
      ++at_;
      read = take('}') || members();
    } else if (c == '[') {
      ++at_;
      read = take(']') || elements();
    } else {
      scalar_.kind = JsonScalar::Kind::literal;
      scalar_.text.clear();
      if (c == '"') {
        scalar_.kind = JsonScalar::Kind::string;
        read = string(scalar_.text);
      } else if (c == 't' || c == 'f' || c == 'n') {
        read = literal("true") || literal("false") || literal("null");
      } else {
        read = number(scalar_);
      }
      // The path is a view of path_, which changes once the visitor returns. A string or literal
      // leaves the last number's fields in scalar_, so a visitor must look at kind first.
      if (read) visit_(path_, scalar_);
    }
    ++depth_;
    return read;
  }

  bool members() {
    const std::size_t outer = path_.size();
    do {
      if (outer != 0) path_ += '.';
      // The key is read straight into the path.
      if (!string(path_) || !take(':')) return false;
      const bool read = value();
      path_.resize(outer);
      if (!read) return false;
    } while (take(','));
    return take('}');
  }

  bool elements() {
    const std::size_t outer = path_.size();
    path_ += "[]";
    do {
      if (!value()) return false;
    } while (take(','));
    path_.resize(outer);
    return take(']');
  }

  std::string_view text_;
  const JsonVisitor& visit_;
  int depth_;
  std::size_t at_ = 0;
  std::string path_;   // of the value being read
  JsonScalar scalar_;  // the last scalar read, its text's room kept
};

}  // namespace

bool readJson(std::string_view text, const JsonVisitor& visit, int depth) {
  return Reader(text, visit, depth).document();
}
