// The box that every report is drawn in.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

// The three frames: the Connects report's (no lead-in, the program version in
// the title row, nothing after the box), the one of the session reports, and
// the File report's, whose left title cell is a column narrower.
enum class Frame { connects, sessions, fileList };

// One value of a row, right-aligned in its field and followed by fixed text.
// A value wider than its field is written whole and moves the rest of the row.
// `after` views text that lives at least as long as the valueRow() call.
struct Field {
  std::string value;
  std::size_t width;
  std::string_view after;
};

// Builds a report's text, LF-ended lines of code page 437, 76 columns a row
// while every value fits its field.  The constructor writes the lead-in (if
// the frame has one), the top border, the title row and the separator;
// finish() adds the bottom border and what follows it.
class ReportText {
 public:
  ReportText(Frame frame, std::string_view title);

  void blankRow();
  // A row of fixed text, filled with blanks to the full width.
  void textRow(std::string_view content);
  // The label, then each field with its text after it, then the closing bar.
  void valueRow(std::string_view label, std::initializer_list<Field> fields);

  std::string finish();

 private:
  Frame frame_;
  std::string text_;
};
